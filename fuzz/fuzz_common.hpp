// SPDX-License-Identifier: MIT
// What the fuzz targets share: the decoding of an input into the raw bit
// patterns of the routines' arguments (moments, SB shapes, curve sets with a
// value, doubles), the record of the decoded input that a failed check
// prints, the two-sentinel test of which outputs a call wrote, and the bounds
// that make inputs "moderate".
//
// Each target calls its routine twice on the same inputs, the outputs preset
// once to sentinel A and once to sentinel B. An output the call wrote holds
// the same bits after both calls; an output it left alone holds A and B. An
// output that is neither depends on the value it had before the call, or the
// call is not deterministic: both are faults.
//
// ASan places each output in its own guarded storage, so a write beside an
// output is caught as well; UBSan catches undefined arithmetic on the way.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/core_types.hpp"

namespace fuzz {

using korvath_test::CurveSet;
using korvath_test::Moments;

inline std::uint32_t bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

inline float from_bits(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

inline bool same(float a, float b) { return bits(a) == bits(b); }

// The decoded input of the current call, printed by a failed check.
class Record {
 public:
  static Record& get() {
    static Record r;
    return r;
  }
  void clear() { n_ = 0; }
  void add(const char* name, float v) { put(name, bits(v), true); }
  void add(const char* name, std::int32_t v) {
    put(name, static_cast<std::uint32_t>(v), false);
  }
  void print() const {
    for (int k = 0; k < n_; ++k) {
      if (is_float_[k]) {
        std::fprintf(stderr, "  %-7s 0x%08x  %.9g\n", name_[k], value_[k],
                     static_cast<double>(from_bits(value_[k])));
      } else {
        std::fprintf(stderr, "  %-7s %d\n", name_[k],
                     static_cast<std::int32_t>(value_[k]));
      }
    }
  }

 private:
  void put(const char* name, std::uint32_t v, bool is_float) {
    if (n_ < capacity) {
      name_[n_] = name;
      value_[n_] = v;
      is_float_[n_] = is_float;
      ++n_;
    }
  }
  static constexpr int capacity = 24;
  const char* name_[capacity] = {};
  std::uint32_t value_[capacity] = {};
  bool is_float_[capacity] = {};
  int n_ = 0;
};

// The input as consecutive little-endian 32-bit words: each float is a raw
// bit pattern, so every NaN, infinity, denormal and signed zero is reachable.
class Words {
 public:
  // A new input starts a new record.
  Words(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
    Record::get().clear();
  }
  // Whether the input holds at least n words in all.
  bool has(std::size_t n) const { return size_ >= 4 * n; }
  std::uint32_t next() {
    std::uint32_t u = 0;
    for (int k = 0; k < 4; ++k) {
      u |= static_cast<std::uint32_t>(data_[at_ + k]) << (8 * k);
    }
    at_ += 4;
    return u;
  }
  float real() { return from_bits(next()); }
  std::int32_t integer() { return static_cast<std::int32_t>(next()); }

  // The next word as a float or an integer, added to the record as name.
  float real(const char* name) {
    const float v = real();
    Record::get().add(name, v);
    return v;
  }
  std::int32_t integer(const char* name) {
    const std::int32_t v = integer();
    Record::get().add(name, v);
    return v;
  }
  // The next two words as a double, the low word first; both are recorded,
  // as name.lo and name.hi.
  double real64(const char* lo_name, const char* hi_name) {
    const std::uint32_t lo = next(), hi = next();
    Record::get().add(lo_name, static_cast<std::int32_t>(lo));
    Record::get().add(hi_name, static_cast<std::int32_t>(hi));
    const std::uint64_t u = static_cast<std::uint64_t>(hi) << 32 | lo;
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "\ncontract violated: %s (%s:%d)\ninput:\n", what, file,
               line);
  Record::get().print();
  std::abort();
}

// The arguments of the routines, in the order the seeds of
// fuzz/make_seeds.py hold them.

// mean, sd, skew and kurt (jnsn_, sufit_, sbfit_): four words.
inline Moments read_moments(Words& in) {
  Moments m;
  m.mean = in.real("mean");
  m.sd = in.real("sd");
  m.skew = in.real("skew");
  m.kurt = in.real("kurt");
  return m;
}

// The four parameters of a curve parameter set, gamma, delta, lambda, xi.
inline void read_parameters(Words& in, float& gamma, float& delta,
                            float& lambda, float& xi) {
  gamma = in.real("gamma");
  delta = in.real("delta");
  lambda = in.real("lambda");
  xi = in.real("xi");
}

// A transformation's arguments (subsnv_, subajv_): the curve type, the value
// (x or z, recorded as value_name) and the four parameters: six words.
inline CurveSet read_transform(Words& in, const char* value_name,
                               float& value) {
  CurveSet c;
  c.type = in.integer("type");
  value = in.real(value_name);
  read_parameters(in, c.gamma, c.delta, c.lambda, c.xi);
  return c;
}

#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::fuzz::fail(#condition, __FILE__, __LINE__))

// The two sentinels of the outputs (quiet NaN with a payload, and a finite
// value), for floats and for integers.
constexpr std::uint32_t sentinel_a_bits = 0x7fe1d2c3u;
constexpr float sentinel_b = -31415.927f;
constexpr std::int32_t int_sentinel_a = 0x5a5a5a5a;
constexpr std::int32_t int_sentinel_b = -77;
inline float sentinel_a() { return from_bits(sentinel_a_bits); }

// The float or integer sentinel of the call with sentinel A (a) or B.
inline float sentinel(bool a) { return a ? sentinel_a() : sentinel_b; }
inline std::int32_t int_sentinel(bool a) {
  return a ? int_sentinel_a : int_sentinel_b;
}

enum class Outcome { written, kept };

// Which of the two: a float output after the call with sentinel A (a) and
// the call with sentinel B (b). Neither is a fault.
inline Outcome outcome(float a, float b) {
  if (same(a, b)) return Outcome::written;
  FUZZ_CHECK(same(a, sentinel_a()) && same(b, sentinel_b));
  return Outcome::kept;
}

inline Outcome outcome(std::int32_t a, std::int32_t b) {
  if (a == b) return Outcome::written;
  FUZZ_CHECK(a == int_sentinel_a && b == int_sentinel_b);
  return Outcome::kept;
}

// Moderate moments: finite, |mean| <= 1e10, 1e-10 <= sd <= 1e10,
// |skew| <= 100, kurt <= 1e4 (a negative kurt included).
inline bool moderate_moments(float mean, float sd, float skew, float kurt) {
  return std::isfinite(mean) && std::isfinite(kurt) &&
         std::fabs(mean) <= 1e10f && sd >= 1e-10f && sd <= 1e10f &&
         std::fabs(skew) <= 100.0f && kurt <= 1e4f;
}

}  // namespace fuzz
