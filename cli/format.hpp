// SPDX-License-Identifier: MIT
// Numbers as the command prints them: never "-0", and with the digits that
// tell the data's values apart.
//
// A value in the data's units (a mean, a location, a percentage point, a
// bound) needs its digits counted from the spread, not from itself: for data
// 1e9 + N(0, 1), six significant digits of each value print every percentage
// point as 1e+09. So the command resolves such a value to the last digit of
// the sd written with `digits` significant digits: with the default 6 and
// sd 1, 999999998.71234. Numbers of their own (the skewness, the kurtosis, a
// statistic) get `digits` significant digits. No number gets more than 17,
// which write every double exactly.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace korvath::cli {

// A name from outside (a path, a header field) as the command prints it: a
// control character (an escape sequence that would steer the terminal, a
// tab, a carriage return) written as \xNN, and a name longer than 200 bytes
// cut to its first 120 and last 40 with the length between.
inline std::string printable(std::string_view s) {
  constexpr std::size_t longest = 200, head = 120, tail = 40;
  std::string out;
  const auto put = [&](std::string_view part) {
    for (const char c : part) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7f) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", u);
        out += hex;
      } else {
        out += c;
      }
    }
  };
  if (s.size() <= longest) {
    put(s);
    return out;
  }
  // Cut between UTF-8 characters, never inside one.
  std::size_t a = head, b = s.size() - tail;
  while (a > 0 && (static_cast<unsigned char>(s[a]) & 0xc0) == 0x80) --a;
  while (b < s.size() && (static_cast<unsigned char>(s[b]) & 0xc0) == 0x80) {
    ++b;
  }
  put(s.substr(0, a));
  out += "...(" + std::to_string(s.size()) + " bytes in all)...";
  put(s.substr(b));
  return out;
}

// The most significant digits a double needs, and what --digits allows.
constexpr int max_digits = 17;

// v with digits significant digits (%g); a negative zero prints as 0.
inline std::string num(double v, int digits = 6) {
  // -0.0 + 0.0 is +0.0.
  v = v + 0.0;
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", std::clamp(digits, 1, max_digits),
                v);
  return text;
}

// The decimal exponent of the leading digit of a finite nonzero v.
inline int leading_exponent(double v) {
  return static_cast<int>(std::floor(std::log10(std::fabs(v))));
}

class Style {
 public:
  // digits: the least significant digits of every number; spread: the sd of
  // the values in the data's units (0 or not finite: none, and values in
  // those units are printed as numbers of their own).
  Style(int digits, double spread)
      : digits_(std::clamp(digits, 1, max_digits)),
        has_unit_(std::isfinite(spread) && spread > 0),
        unit_(has_unit_ ? leading_exponent(spread) - (digits_ - 1) : 0) {}

  int digits() const { return digits_; }

  // A number of its own.
  std::string plain(double v) const { return num(v, digits_); }

  // A value in the data's units, resolved to the last digit of the sd. One
  // below half that digit is rounding beside the spread and prints as 0
  // (unless every digit was asked for).
  std::string at(double v) const {
    if (has_unit_ && digits_ < max_digits && std::isfinite(v) &&
        std::fabs(v) < 0.5 * std::pow(10.0, unit_)) {
      return "0";
    }
    return unrounded(v);
  }

  // A value in the data's units resolved as by at() but never shown as 0:
  // a data value (the least, which may be 1e-50 beside values of 1), or the
  // scale lambda of an SU or SB curve, which may lie far below the sd.
  std::string unrounded(double v) const {
    if (!has_unit_ || !std::isfinite(v) || v == 0) return plain(v);
    return num(v, std::max(digits_, leading_exponent(v) - unit_ + 1));
  }

  // A number added to others of size one, such as gamma in
  // z = gamma + delta f(x): resolved to the last digit that `digits`
  // significant digits give a number below 10.
  std::string absolute(double v) const {
    if (!std::isfinite(v) || v == 0) return plain(v);
    return num(v, std::max(digits_, leading_exponent(v) + digits_));
  }

 private:
  int digits_;
  bool has_unit_;
  int unit_;  // the decimal exponent of the last digit kept in data units
};

// The curve layer names a value by its index from 0 ("value 3 = 0.5 lies
// on ..."); the command counts from 1, as in the column read.
inline std::string counted_from_one(const char* message) {
  std::string m = message;
  if (m.rfind("value ", 0) != 0) return m;
  std::size_t end = 6;
  while (end < m.size() && m[end] >= '0' && m[end] <= '9') ++end;
  if (end == 6 || end >= m.size() || m[end] != ' ') return m;
  std::size_t index;
  const auto r = std::from_chars(m.data() + 6, m.data() + end, index);
  if (r.ec != std::errc()) return m;
  return "value " + std::to_string(index + 1) + " of the column" +
         m.substr(end);
}

}  // namespace korvath::cli
