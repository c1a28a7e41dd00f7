// SPDX-License-Identifier: MIT
// Inputs are never written: every input is passed from a read-only page, so
// that a write through an input pointer would crash the test. Outputs sit
// between guard words that must stay untouched.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "korvath.h"

namespace {

// Floats and integers on a page that is made read-only after it is filled.
class ReadOnlyPage {
 public:
  ReadOnlyPage() {
    size_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(p, MAP_FAILED);
    base_ = static_cast<unsigned char*>(p);
  }
  ~ReadOnlyPage() { munmap(base_, size_); }
  ReadOnlyPage(const ReadOnlyPage&) = delete;
  ReadOnlyPage& operator=(const ReadOnlyPage&) = delete;

  const float* put(float v) { return static_cast<const float*>(add(&v, 4)); }
  const korvath_int32* put_int(korvath_int32 v) {
    return static_cast<const korvath_int32*>(add(&v, 4));
  }
  void seal() { ASSERT_EQ(mprotect(base_, size_, PROT_READ), 0); }

 private:
  const void* add(const void* v, std::size_t n) {
    unsigned char* at = base_ + used_;
    std::memcpy(at, v, n);
    used_ += n;
    return at;
  }
  unsigned char* base_ = nullptr;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

// An output float with a guard word on each side.
struct Guarded {
  float before = 12345.0f;
  float value = -777.0f;
  float after = 54321.0f;
  bool guards_intact() const { return before == 12345.0f && after == 54321.0f; }
};

struct Moments {
  float value[6];
  float after = 54321.0f;
};

struct FitCase {
  float mean, sd, skew, kurt;
};

// Moments across every path of the fits: negative, zero and NaN sd,
// impossible moments, the band, the normal point, the line, SU, SB, failed
// SB fits and NaN inputs.
const FitCase fit_cases[] = {
    {0, -1, 0, 3},       {0, 0, 1, 5},         {2, NAN, 1, 5},
    {0, 1, 0.5f, 1.2f},  {1, 2, 0.5f, 1.255f}, {1, 2, 0.005f, 3.005f},
    {1, 2, 0.5f, -1},    {1, 2, 0.5f, 4},      {1, 2, 0.5f, 2.5f},
    {0, 1, 0.1f, 2.95f}, {0, 1, 0.5f, 1.27f},  {0, 1, 4, 41.015f},
    {0, 1, NAN, 2},      {0, 1, 0.5f, 3.1f},   {0, 1, 0, 3},
};

TEST(ReadOnlyInputs, Fits) {
  for (const FitCase& c : fit_cases) {
    ReadOnlyPage page;
    const float* mean = page.put(c.mean);
    const float* sd = page.put(c.sd);
    const float* skew = page.put(c.skew);
    const float* kurt = page.put(c.kurt);
    page.seal();

    Guarded g, d, l, x;
    korvath_int32 type = -1, fault = -1;
    jnsn_(mean, sd, skew, kurt, &type, &g.value, &d.value, &l.value, &x.value,
          &fault);
    EXPECT_TRUE(g.guards_intact() && d.guards_intact() && l.guards_intact() &&
                x.guards_intact());
    EXPECT_GE(fault, 0);
    EXPECT_LE(fault, 3);

    sufit_(mean, sd, skew, kurt, &g.value, &d.value, &l.value, &x.value);
    korvath_flag flag = -1;
    sbfit_(mean, sd, skew, kurt, &g.value, &d.value, &l.value, &x.value, &flag);
    EXPECT_TRUE(flag == 0 || flag == 1);
    EXPECT_TRUE(g.guards_intact() && d.guards_intact() && l.guards_intact() &&
                x.guards_intact());
  }
}

TEST(ReadOnlyInputs, Moments) {
  const float shapes[][2] = {{0.5f, 1.5f}, {80.00001f, 1}, {25, 1},
                             {0, 0.05f},   {0, -1},        {NAN, 1}};
  for (const auto& s : shapes) {
    ReadOnlyPage page;
    const float* gamma = page.put(s[0]);
    const float* delta = page.put(s[1]);
    page.seal();
    Moments m{};
    korvath_flag fault = -1;
    mom_(gamma, delta, m.value, &fault);
    EXPECT_TRUE(fault == 0 || fault == 1);
    EXPECT_EQ(m.after, 54321.0f);
  }
}

TEST(ReadOnlyInputs, Transformations) {
  const korvath_int32 types[] = {0, 1, 2, 3, 4, 5};
  for (korvath_int32 t : types) {
    ReadOnlyPage page;
    const float* value = page.put(0.75f);
    const korvath_int32* type = page.put_int(t);
    const float* gamma = page.put(0.5f);
    const float* delta = page.put(1.5f);
    const float* lambda = page.put(2.0f);
    const float* xi = page.put(0.0f);
    page.seal();
    Guarded out;
    korvath_int32 fault = -1;
    subsnv_(&out.value, value, type, gamma, delta, lambda, xi, &fault);
    EXPECT_TRUE(out.guards_intact());
    subajv_(&out.value, value, type, gamma, delta, lambda, xi, &fault);
    EXPECT_TRUE(out.guards_intact());
    EXPECT_EQ(fault, (t >= 1 && t <= 4) ? 0 : 1);
  }
}

}  // namespace
