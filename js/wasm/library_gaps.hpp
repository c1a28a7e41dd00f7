// SPDX-License-Identifier: MIT
//
// What the libc++ of emscripten 3.1.6 (libc++ 13) lacks of the C++20 library
// that the sources use, included ahead of every source of the WebAssembly
// build alone (-include): std::bit_cast (from the compiler's builtin), and
// std::from_chars for double (it has the integer forms only), which reads the
// C++17 function reads in its general format, as libstdc++ does: an
// optional '-', then digits with an optional point and exponent, or "inf",
// "infinity", "nan" and "nan(...)" in any case; no leading blank or '+', no
// hexadecimal. The value is strtod's of that prefix (correctly rounded;
// for the usual short decimals in one exact division or product); a
// result beyond the double range or rounded to zero from nonzero digits is
// result_out_of_range with the value left alone. (Should a later libc++
// have it, the declaration below is an overload of the same signature, and
// the build says so at once.)
#pragma once

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace korvath_js {

inline bool lower_is(const char* p, const char* last, const char* word) {
  for (; *word != '\0'; ++p, ++word) {
    if (p == last) return false;
    char c = *p;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *word) return false;
  }
  return true;
}

inline bool digit(char c) { return c >= '0' && c <= '9'; }

// The longest prefix of [first, last) in the general format: its end
// (first for none), whether a digit other than 0 is in it, and for a
// decimal number its digits as an integer and a power of ten, where the
// integer holds them all.
struct scanned {
  const char* end;
  bool nonzero = false;
  bool negative = false;
  bool decimal = false;  // digits, not inf or nan
  bool whole = true;     // mantissa holds every significant digit
  std::uint64_t mantissa = 0;
  long exponent = 0;  // the value is mantissa 10^exponent
};

inline void take_digit(scanned* s, char c, bool fraction) {
  s->nonzero = s->nonzero || c != '0';
  if (s->mantissa < 100000000000000000ULL) {  // 10^17: room for a digit
    s->mantissa = s->mantissa * 10 + static_cast<unsigned>(c - '0');
    if (fraction) --s->exponent;
  } else {
    s->whole = false;
    if (!fraction) ++s->exponent;
  }
}

inline scanned scan_number(const char* first, const char* last) {
  scanned s{first};
  const char* p = first;
  if (p != last && *p == '-') {
    s.negative = true;
    ++p;
  }
  if (lower_is(p, last, "infinity")) return s.end = p + 8, s;
  if (lower_is(p, last, "inf")) return s.end = p + 3, s;
  if (lower_is(p, last, "nan")) {
    const char* q = p + 3;
    if (q != last && *q == '(') {
      const char* r = q + 1;
      while (r != last && (digit(*r) || *r == '_' || (*r >= 'a' && *r <= 'z') ||
                           (*r >= 'A' && *r <= 'Z'))) {
        ++r;
      }
      if (r != last && *r == ')') return s.end = r + 1, s;
    }
    return s.end = q, s;
  }
  const char* digits = p;
  while (p != last && digit(*p)) take_digit(&s, *p++, false);
  bool any = p != digits;
  if (p != last && *p == '.') {
    const char* fraction = ++p;
    while (p != last && digit(*p)) take_digit(&s, *p++, true);
    any = any || p != fraction;
  }
  if (!any) return s;  // end == first: no number
  s.decimal = true;
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* e = p + 1;
    bool minus = false;
    if (e != last && (*e == '+' || *e == '-')) minus = *e++ == '-';
    const char* exponent = e;
    long value = 0;
    while (e != last && digit(*e)) {
      if (value < 100000) value = value * 10 + (*e - '0');
      ++e;
    }
    if (e != exponent) {
      p = e;
      s.exponent += minus ? -value : value;
    }
  }
  s.end = p;
  return s;
}

// The value of a scanned decimal number in one correctly rounded operation,
// where the digits and the power of ten are both exact doubles (at most
// 2^53 and 10^22: Clinger's fast path); false where they are not.
inline bool exact_value(const scanned& s, double* v) {
  static constexpr double powers[] = {
      1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (!s.decimal || !s.whole || s.mantissa > (std::uint64_t{1} << 53) ||
      s.exponent < -22 || s.exponent > 22) {
    return false;
  }
  const auto m = static_cast<double>(s.mantissa);
  const double r =
      s.exponent < 0 ? m / powers[-s.exponent] : m * powers[s.exponent];
  *v = s.negative ? -r : r;
  return true;
}

}  // namespace korvath_js

namespace std {

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#endif

inline from_chars_result from_chars(const char* first, const char* last,
                                    double& value) {
  const korvath_js::scanned s = korvath_js::scan_number(first, last);
  const char* end = s.end;
  if (end == first) return {first, errc::invalid_argument};
  if (korvath_js::exact_value(s, &value)) return {end, errc{}};
  // strtod needs a terminated copy: on the stack for a number's usual
  // length.
  const auto length = static_cast<std::size_t>(end - first);
  char small[64];
  std::string large;
  const char* text = small;
  if (length < sizeof small) {
    std::memcpy(small, first, length);
    small[length] = '\0';
  } else {
    large.assign(first, end);
    text = large.c_str();
  }
  errno = 0;
  const double v = std::strtod(text, nullptr);
  if (errno == ERANGE && (std::isinf(v) || (v == 0 && s.nonzero))) {
    return {end, errc::result_out_of_range};
  }
  value = v;
  return {end, errc{}};
}

}  // namespace std
