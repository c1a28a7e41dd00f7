// SPDX-License-Identifier: MIT
// korvath_bootstrap_fit: the parametric bootstrap of a fit from data.
//
// A curve fitted to a sample lies closer to that sample than the true
// distribution does, so the KS and Anderson-Darling statistics of a fit to
// its own data are smaller than under a curve fixed in advance, and the
// tabulated p-values do not apply. Their null distribution is that of the
// statistics of a fit to a sample of the fitted curve: each replicate draws
// n values from the fitted curve, refits them by the same method and
// measures the refitted curve against them (Stute, Gonzalez Manteiga and
// Presedo Quindimil, JASA 88, 1993). The p-value counts the replicates at
// least as large as the data's statistic, (1 + count) / (1 + replicates).
// The refitted curves' percentage points give percentile intervals.
//
// Replicate b draws from its own generator, xoshiro256** seeded by
// splitmix64 from (seed, b), so the result does not depend on the threads.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <vector>

#include "curves/data/data.hpp"
#include "curves/pool.hpp"

namespace korvath::data {
namespace {

// splitmix64 (Steele, Lea and Flood 2014): seeds the generator's state.
std::uint64_t splitmix(std::uint64_t* s) {
  std::uint64_t z = (*s += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// xoshiro256** (Blackman and Vigna 2018).
class Generator {
 public:
  Generator(std::uint64_t seed, std::uint64_t stream) {
    std::uint64_t s = seed ^ (0xd1b54a32d192ed03ULL * (stream + 1));
    for (std::uint64_t& v : state_) v = splitmix(&s);
  }
  // A uniform variate in (0, 1): 53 random bits and a half.
  double uniform() {
    return (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53;
  }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
  }
  std::uint64_t next() {
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }
  std::uint64_t state_[4];
};

// The fit of x by the method; the curve and its status.
int refit(const double* x, std::size_t n, const korvath_method& how,
          double* work, korvath_curve* curve,
          char (*message)[KORVATH_MESSAGE_SIZE]) {
  int status;
  switch (how.method) {
    case KORVATH_BY_MOMENTS: {
      korvath_data_fit d;
      status =
          korvath_fit_data_moments(x, nullptr, n, KORVATH_PLAIN, how.exact, &d);
      *curve = d.curve;
      if (message != nullptr) std::memcpy(*message, d.message, sizeof *message);
      break;
    }
    case KORVATH_BY_PERCENTILES: {
      korvath_data_fit d;
      status = korvath_fit_data_percentiles(x, n, how.z, work, &d);
      *curve = d.curve;
      if (message != nullptr) std::memcpy(*message, d.message, sizeof *message);
      break;
    }
    case KORVATH_BY_TRANSFORM: {
      // The search's best candidate on the default grid, adequate or not.
      korvath_transformation t;
      status =
          korvath_johnson_transform(x, n, 0, 0, 0, 0, nullptr, nullptr, 0, &t);
      if (status == KORVATH_OK && t.valid == 0) status = KORVATH_E_NO_CURVE;
      *curve = t.curve;
      if (message != nullptr) std::memcpy(*message, t.message, sizeof *message);
      break;
    }
    default: {
      if (how.family < 0) {
        korvath_choice* c = new (std::nothrow) korvath_choice;
        if (c == nullptr) return KORVATH_E_ARGUMENT;
        status = korvath_choose_family(x, n, KORVATH_AIC, work, c);
        *curve = c->best.fit.curve;
        if (message != nullptr)
          std::memcpy(*message, c->message, sizeof *message);
        delete c;
        break;
      }
      korvath_likelihood_fit f;
      if (std::isnan(how.lower) && std::isnan(how.upper)) {
        status = korvath_fit_mle(x, n, how.family, work, &f);
      } else {
        status =
            korvath_fit_mle_known(x, n, how.family, how.lower, how.upper, &f);
      }
      *curve = f.fit.curve;
      if (message != nullptr)
        std::memcpy(*message, f.fit.message, sizeof *message);
      break;
    }
  }
  if (status == KORVATH_W_SUBSTITUTE) status = KORVATH_OK;
  return status;
}

bool check_method(const korvath_method* how,
                  char (&message)[KORVATH_MESSAGE_SIZE]) {
  if (how == nullptr) {
    say(message, "the method pointer is null");
    return false;
  }
  switch (how->method) {
    case KORVATH_BY_MOMENTS:
    case KORVATH_BY_PERCENTILES:
    case KORVATH_BY_TRANSFORM:
      return true;
    case KORVATH_BY_LIKELIHOOD:
      if (how->family == -1 || how->family == KORVATH_NORMAL ||
          how->family == KORVATH_SL || how->family == KORVATH_SU ||
          how->family == KORVATH_SB) {
        return true;
      }
      say(message,
          "method.family %d: the likelihood fit takes the normal, SL, SU and "
          "SB families, or -1 for the choice of family",
          how->family);
      return false;
    default:
      say(message,
          "method.method %d: moments (0), percentiles (1), likelihood (2) "
          "or the transformation to normality (3)",
          how->method);
      return false;
  }
}

// What each refitted curve gives beside its statistics: width figures (its
// percentage points, the capability indices), whose percentile intervals
// the bootstrap returns.
struct Figures {
  std::size_t width;
  std::function<void(const korvath_curve&, double*)> of;
};

int bootstrap(const double* x, std::size_t n, const korvath_method& how,
              std::size_t replicates, std::uint64_t seed, int threads,
              const Figures& figures, double level, double* lower,
              double* upper, korvath_bootstrap* out) {
  const std::size_t np = figures.width;
  // At most the machine's processors, and the caller's count held for the
  // whole call, the fit to the data included.
  const int count = std::min(threads > 0 ? threads : curves::pool::threads(),
                             curves::pool::processors());
  const curves::pool::for_this_call hold(count);
  std::vector<double> work;
  try {
    work.resize(n);
  } catch (const std::exception&) {
    say(out->message, "out of memory");
    return KORVATH_E_ARGUMENT;
  }
  const int status = refit(x, n, how, work.data(), &out->curve, &out->message);
  if (status != KORVATH_OK) {
    out->status = status;
    return status;
  }
  if (out->curve.family == KORVATH_TWO_POINT) {
    say(out->message,
        "the fit is a two-point curve, which has no continuous distribution "
        "to draw from and measure against");
    out->status = KORVATH_E_NO_TRANSFORM;
    return out->status;
  }
  korvath_gof g;
  korvath_goodness_of_fit(&out->curve, x, n, 1, work.data(), &g);
  out->ks = g.ks;
  out->ad = g.ad;
  // Each replicate's statistics and percentage points.
  struct Result {
    double ks, ad;
    bool ok;
    bool two_point;  // the refit gave a two-point curve
  };
  if (np > 0 && replicates > SIZE_MAX / np) {
    say(out->message,
        "replicates = %zu with %zu figures each: more than memory can hold",
        replicates, np);
    return KORVATH_E_ARGUMENT;
  }
  std::vector<Result> result;
  std::vector<double> points;
  try {
    result.resize(replicates);
    points.resize(replicates * np);
  } catch (const std::exception&) {
    say(out->message, "out of memory");
    return KORVATH_E_ARGUMENT;
  }
  const korvath_curve fitted = out->curve;
  auto one = [&](std::size_t b) {
    Result& r = result[b];
    r.ok = false;
    r.two_point = false;
    std::vector<double> y, s;
    try {
      y.resize(n);
      s.resize(n);
    } catch (const std::exception&) {
      return;
    }
    Generator gen(seed, b);
    for (double& v : s) v = gen.uniform();
    if (korvath_sample_uniform(&fitted, s.data(), y.data(), n) != KORVATH_OK) {
      return;
    }
    korvath_curve c;
    if (refit(y.data(), n, how, s.data(), &c, nullptr) != KORVATH_OK) return;
    if (c.family == KORVATH_TWO_POINT) {
      r.two_point = true;
      return;
    }
    korvath_gof rg;
    if (korvath_goodness_of_fit(&c, y.data(), n, 1, s.data(), &rg) !=
        KORVATH_OK) {
      return;
    }
    r.ks = rg.ks;
    r.ad = rg.ad;
    if (np > 0) figures.of(c, points.data() + b * np);
    r.ok = true;
  };
  // The replicates on count threads; each replicate's own fit on its
  // thread alone (a call from a pool thread runs there).
  curves::pool::run(replicates, count, one);
  std::size_t ok = 0, ks_count = 0, ad_count = 0, two_point = 0;
  for (const Result& r : result) {
    two_point += r.two_point;
    if (!r.ok) continue;
    ++ok;
    if (r.ks >= out->ks) ++ks_count;
    if (r.ad >= out->ad) ++ad_count;
  }
  out->failed = replicates - ok;
  if (ok == 0) {
    say(out->message, "every one of the %zu refits failed", replicates);
    out->status = KORVATH_E_NO_CURVE;
    return out->status;
  }
  out->ks_pvalue =
      static_cast<double>(1 + ks_count) / static_cast<double>(1 + ok);
  out->ad_pvalue =
      static_cast<double>(1 + ad_count) / static_cast<double>(1 + ok);
  // Percentile intervals: the (1 -/+ level) / 2 quantiles of the refitted
  // percentage points (midpoint rule).
  std::vector<double> column;
  column.reserve(ok);
  const double q[2] = {(1 - level) / 2, (1 + level) / 2};
  for (std::size_t i = 0; i < np; ++i) {
    column.clear();
    for (std::size_t b = 0; b < replicates; ++b) {
      if (result[b].ok && !std::isnan(points[b * np + i])) {
        column.push_back(points[b * np + i]);
      }
    }
    double ends[2] = {NAN, NAN};
    if (!column.empty()) {
      korvath_sample_quantiles(column.data(), column.size(), q, ends, 2,
                               nullptr);
    }
    if (lower != nullptr) lower[i] = ends[0];
    if (upper != nullptr) upper[i] = ends[1];
  }
  if (out->failed > 0) {
    say(out->message,
        "%zu of the %zu refits failed and are left out (%zu gave a "
        "two-point curve, which has no goodness of fit; %zu no curve)",
        out->failed, replicates, two_point, out->failed - two_point);
  } else {
    out->message[0] = '\0';
  }
  out->status = KORVATH_OK;
  return KORVATH_OK;
}

// Resets out and checks what every bootstrap takes: the method, the data,
// the number of replicates. KORVATH_OK, or the status with its message.
int start_bootstrap(const double* x, std::size_t n, const korvath_method* how,
                    std::size_t replicates, korvath_bootstrap* out) {
  *out = korvath_bootstrap{};
  out->ks = out->ad = out->ks_pvalue = out->ad_pvalue = NAN;
  out->replicates = replicates;
  if (!check_method(how, out->message)) return KORVATH_E_ARGUMENT;
  if (const int status = check_values(x, n, out->message);
      status != KORVATH_OK) {
    return status;
  }
  if (replicates < 19) {
    say(out->message,
        "replicates = %zu: the bootstrap needs at least 19 (999 for a "
        "p-value or an interval to two digits)",
        replicates);
    return KORVATH_E_ARGUMENT;
  }
  return KORVATH_OK;
}

}  // namespace
}  // namespace korvath::data

extern "C" int korvath_bootstrap_fit(const double* x, std::size_t n,
                                     const korvath_method* how,
                                     std::size_t replicates, std::uint64_t seed,
                                     int threads, const double* p,
                                     std::size_t np, double level,
                                     double* lower, double* upper,
                                     korvath_bootstrap* out) {
  using namespace korvath::data;
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  auto fail = [&](int status) {
    out->status = status;
    return status;
  };
  if (const int status = start_bootstrap(x, n, how, replicates, out);
      status != KORVATH_OK) {
    return fail(status);
  }
  if (np > 0) {
    if (p == nullptr) {
      say(out->message, "p is null with np = %zu", np);
      return fail(KORVATH_E_ARGUMENT);
    }
    if (!(level > 0 && level < 1)) {
      say(out->message, "level = %g: it must lie strictly between 0 and 1",
          level);
      return fail(KORVATH_E_ARGUMENT);
    }
    for (std::size_t i = 0; i < np; ++i) {
      if (!(p[i] > 0 && p[i] < 1)) {
        say(out->message, "p[%zu] = %g: a probability strictly between 0 and 1",
            i, p[i]);
        return fail(KORVATH_E_ARGUMENT);
      }
    }
  }
  const Figures points{np, [p, np](const korvath_curve& c, double* row) {
                         korvath_ppf(&c, p, row, np);
                       }};
  return bootstrap(x, n, *how, replicates, seed, threads, points, level, lower,
                   upper, out);
}

extern "C" int korvath_bootstrap_capability(
    const double* x, std::size_t n, const korvath_method* how,
    std::size_t replicates, std::uint64_t seed, int threads, double lsl,
    double usl, double target, double level, double lower[5], double upper[5],
    korvath_bootstrap* out) {
  using namespace korvath::data;
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  auto fail = [&](int status) {
    out->status = status;
    return status;
  };
  if (const int status = start_bootstrap(x, n, how, replicates, out);
      status != KORVATH_OK) {
    return fail(status);
  }
  if (!(level > 0 && level < 1)) {
    say(out->message, "level = %g: it must lie strictly between 0 and 1",
        level);
    return fail(KORVATH_E_ARGUMENT);
  }
  const bool has_l = !std::isnan(lsl), has_u = !std::isnan(usl);
  if ((!has_l && !has_u) || (has_l && !std::isfinite(lsl)) ||
      (has_u && !std::isfinite(usl)) || std::isinf(target) ||
      (has_l && has_u && !(lsl < usl))) {
    say(out->message,
        "lsl = %g, usl = %g, target = %g: one limit at least, finite, lsl "
        "below usl, NaN for none",
        lsl, usl, target);
    return fail(KORVATH_E_ARGUMENT);
  }
  const Figures indices{
      5, [lsl, usl, target](const korvath_curve& c, double* row) {
        capability_indices(c, lsl, usl, target, row);
      }};
  return bootstrap(x, n, *how, replicates, seed, threads, indices, level, lower,
                   upper, out);
}
