// SPDX-License-Identifier: MIT
// The inputs that make each routine do the most work, found by search, and
// the time of one call at each.
//
// Cost is counted in passes, which do not depend on the machine: for mom_
// the inner passes of the moment series over all its outer passes (each
// inner pass takes at most three expf and twelve divisions), for sbfit_ and
// jnsn_ the inner passes over all the moment evaluations of the fit, for
// sufit_ the passes of the shape iteration. The search samples each
// routine's inputs widely (a fixed generator, so runs repeat), both as
// ranges of the moment plane or shape and as raw float bit patterns, and then
// climbs from the costliest inputs by moving them a random number of ulps.
// The worst inputs are then timed through the exported routines (the median
// of several batches of calls).
//
// The inner passes inside the fits are counted by wrapping
// korvath::sb_moments at link time (-Wl,--wrap); worst_case.sh builds and
// runs the program.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "core/fit/sb_fit.hpp"
#include "core/fit/sb_moments.hpp"
#include "core/fit/su_fit.hpp"
#include "korvath.h"
#include "reliability/corpus.hpp"

// The moment evaluations of the fits, counted.
namespace {
long long inner_passes = 0;
int moment_calls = 0;
}  // namespace

extern "C" korvath::sb_moments_result __real__ZN7korvath10sb_momentsEff(float,
                                                                        float);
extern "C" korvath::sb_moments_result __wrap__ZN7korvath10sb_momentsEff(
    float gamma, float delta) {
  const korvath::sb_moments_result r =
      __real__ZN7korvath10sb_momentsEff(gamma, delta);
  inner_passes += r.inner;
  ++moment_calls;
  return r;
}

namespace {

using korvath_corpus::Random;

std::uint32_t hex(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// An input of two or four floats and its cost.
struct Candidate {
  float v[4];
  long long cost;
  long long detail;  // outer passes (mom_) or Newton passes (fits)
};

using Measure = std::function<Candidate(const float*)>;

// Samples n inputs from `draw`, keeps the costliest, climbs from them for
// `rounds` rounds of `tries` nudges each, and returns the worst.
Candidate search(int n, int dims, const std::function<void(float*)>& draw,
                 const Measure& measure, int rounds, int tries, Random& rng) {
  std::vector<Candidate> top;
  auto offer = [&top](const Candidate& c) {
    top.push_back(c);
    std::sort(
        top.begin(), top.end(),
        [](const Candidate& a, const Candidate& b) { return a.cost > b.cost; });
    if (top.size() > 16) top.pop_back();
  };
  for (int k = 0; k < n; ++k) {
    float v[4] = {};
    draw(v);
    offer(measure(v));
  }
  for (int r = 0; r < rounds; ++r) {
    const std::vector<Candidate> seeds = top;
    for (const Candidate& s : seeds) {
      for (int t = 0; t < tries; ++t) {
        float v[4];
        std::memcpy(v, s.v, sizeof v);
        const int i = static_cast<int>(rng.next() % dims);
        v[i] = rng.nudge(v[i]);
        offer(measure(v));
      }
    }
  }
  return top.front();
}

// The median over batches of the time of one call, in nanoseconds.
double time_call(const std::function<void()>& call) {
  using clock = std::chrono::steady_clock;
  int reps = 1;
  for (;;) {  // a batch of at least 20 ms
    const auto t0 = clock::now();
    for (int k = 0; k < reps; ++k) call();
    if (clock::now() - t0 > std::chrono::milliseconds(20)) break;
    reps *= 2;
  }
  std::vector<double> ns;
  for (int b = 0; b < 7; ++b) {
    const auto t0 = clock::now();
    for (int k = 0; k < reps; ++k) call();
    ns.push_back(
        std::chrono::duration<double, std::nano>(clock::now() - t0).count() /
        reps);
  }
  std::sort(ns.begin(), ns.end());
  return ns[ns.size() / 2];
}

Candidate mom_cost(const float* v) {
  const korvath::sb_moments_result r = korvath::sb_moments(v[0], v[1]);
  return {{v[0], v[1], 0, 0}, r.inner, r.outer};
}

// A fit's cost: the inner passes of all its moment evaluations.
Candidate fit_cost(const float* v, bool general) {
  inner_passes = 0;
  moment_calls = 0;
  const float mean = 0.0f, sd = 1.0f;
  if (general) {
    korvath_int32 type = 0, fault = 0;
    float g, d, l, x;
    jnsn_(&mean, &sd, &v[0], &v[1], &type, &g, &d, &l, &x, &fault);
  } else {
    korvath::sb_fit(mean, sd, v[0], v[1]);
  }
  return {{v[0], v[1], 0, 0}, inner_passes, moment_calls};
}

Candidate su_cost(const float* v) {
  return {{v[0], v[1], 0, 0}, korvath::su_fit_shape(v[0], v[1]).passes, 0};
}

// A moment point (skew, kurt) at a random place t of the SB band (0 on the
// boundary line, 1 on the lognormal line) or beyond it, |skew| from 0.002
// to 200; or a raw bit pattern.
void moment_point(Random& rng, float* v, double t_lo, double t_hi) {
  if (rng.next() % 8 == 0) {
    v[0] = rng.bits();
    v[1] = rng.bits();
    return;
  }
  korvath_corpus::moment_point(rng, rng.uniform(t_lo, t_hi), v[0], v[1], -20,
                               4);
}

// One line per input: its passes and the time of one call through the
// exported routine.
void report(const char* routine, const float* v, const char* passes,
            double ns) {
  std::printf("%-7s %08x %08x  (%.9g, %.9g)\n        %s; %.0f ns per call\n",
              routine, hex(v[0]), hex(v[1]), v[0], v[1], passes, ns);
}

void measure_mom(const float* v) {
  const Candidate c = mom_cost(v);
  float m[6];
  korvath_flag fault;
  const double ns = time_call([&] { mom_(&v[0], &v[1], m, &fault); });
  char passes[160];
  std::snprintf(passes, sizeof passes,
                "%lld outer passes, %lld inner passes, fault %d", c.detail,
                c.cost, fault);
  report("mom_", v, passes, ns);
}

// (mean 0, sd 1: they do not change the iteration.)
void measure_fit(const float* v, bool general) {
  const Candidate c = fit_cost(v, general);
  const float mean = 0.0f, sd = 1.0f;
  float g, d, l, x;
  korvath_int32 type = 0, fault = 0;
  korvath_flag flag = 0;
  const double ns = time_call([&] {
    if (general) {
      jnsn_(&mean, &sd, &v[0], &v[1], &type, &g, &d, &l, &x, &fault);
    } else {
      sbfit_(&mean, &sd, &v[0], &v[1], &g, &d, &l, &x, &flag);
    }
  });
  char passes[160];
  std::snprintf(passes, sizeof passes,
                "%lld moment evaluations, %lld inner passes, fault %d",
                c.detail, c.cost, general ? fault : flag);
  report(general ? "jnsn_" : "sbfit_", v, passes, ns);
}

void measure_su(const float* v) {
  const korvath::su_shape shape = korvath::su_fit_shape(v[0], v[1]);
  const float mean = 0.0f, sd = 1.0f;
  float g, d, l, x;
  const double ns =
      time_call([&] { sufit_(&mean, &sd, &v[0], &v[1], &g, &d, &l, &x); });
  char passes[160];
  std::snprintf(passes, sizeof passes, "%d shape passes%s", shape.passes,
                shape.cut_off ? ", cut off (NaN outputs)" : "");
  report("sufit_", v, passes, ns);
}

void measure(korvath_corpus::Routine routine, const float* v) {
  switch (routine) {
    case korvath_corpus::mom:
      measure_mom(v);
      break;
    case korvath_corpus::sbfit:
      measure_fit(v, false);
      break;
    case korvath_corpus::jnsn:
      measure_fit(v, true);
      break;
    default:
      measure_su(v);
      break;
  }
}

// The transformations make no passes: one logarithm or exponential a call.
void measure_transforms() {
  const float gamma = 0.5f, delta = 1.5f, lambda = 2.0f, xi = 0.0f;
  float v = 0.7f, out;
  korvath_int32 fault;
  for (korvath_int32 type = 1; type <= 4; ++type) {
    const float lam = type == 1 ? 1.0f : lambda;
    const double snv = time_call(
        [&] { subsnv_(&out, &v, &type, &gamma, &delta, &lam, &xi, &fault); });
    const double ajv = time_call(
        [&] { subajv_(&out, &v, &type, &gamma, &delta, &lam, &xi, &fault); });
    std::printf("subsnv_, subajv_ type %d: %.1f ns, %.1f ns per call\n",
                static_cast<int>(type), snv, ajv);
  }
}

// The search, EFFORT times the default sample counts.
void search_all(int effort, Random& rng) {
  // mom_: delta over the whole float range, gamma / delta up to the guard;
  // the worst of all calls, and the worst that converges (as a fit needs).
  const auto shape = [&rng](float* v) {
    if (rng.next() % 4 == 0) {
      v[0] = rng.bits();
      v[1] = rng.bits();
      return;
    }
    v[1] = rng.scale(-126, 127);
    v[0] = static_cast<float>(rng.uniform(-100, 80) * v[1]);
  };
  for (bool converged : {false, true}) {
    const Candidate c = search(
        300000 * effort, 2, shape,
        [converged](const float* v) {
          Candidate r = mom_cost(v);
          if (converged && korvath::sb_moments(v[0], v[1]).fault) r.cost = 0;
          return r;
        },
        40, 200 * effort, rng);
    measure_mom(c.v);
  }

  // sbfit_ anywhere around the SB band, jnsn_ inside it (where it fits SB);
  // half the samples where wider runs found the costliest fits, in the band
  // with |skew| 3.4 to 14.
  for (bool general : {false, true}) {
    const Candidate c = search(
        60000 * effort, 2,
        [&rng, general](float* v) {
          if (rng.next() & 1) {
            moment_point(rng, v, general ? 0 : -0.5, general ? 1 : 3);
          } else {
            korvath_corpus::moment_point(rng, rng.uniform(0, 1), v[0], v[1], -1,
                                         1);
          }
        },
        [general](const float* v) { return fit_cost(v, general); }, 40,
        100 * effort, rng);
    measure_fit(c.v, general);
  }

  // sufit_: the shape iteration, below and above the lognormal line; half
  // the samples where wider runs found the longest iterations, below the
  // line with |skew| 1.1 to 2.6.
  const Candidate su = search(
      2000000 * effort, 2,
      [&rng](float* v) {
        if (rng.next() & 1) {
          moment_point(rng, v, -1, 40);
        } else {
          korvath_corpus::moment_point(rng, rng.uniform(0, 1), v[0], v[1], -3,
                                       -2);
        }
      },
      su_cost, 40, 400 * effort, rng);
  measure_su(su.v);
}

}  // namespace

// worst_case: the passes and times of the costliest inputs known (listed in
// corpus.hpp). worst_case search [EFFORT [SEED]]: a new search, EFFORT
// (default 1) times the sample counts, from generator seed SEED (default 1).
int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "search") == 0) {
    const int effort = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    Random rng{argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1};
    search_all(effort, rng);
    return 0;
  }
  for (const korvath_corpus::Costly& c : korvath_corpus::costliest) {
    float v[2];
    std::memcpy(v, c.in, sizeof v);
    measure(c.routine, v);
  }
  measure_transforms();
  return 0;
}
