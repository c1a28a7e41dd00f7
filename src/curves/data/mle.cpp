// SPDX-License-Identifier: MIT
// korvath_fit_mle: the maximum-likelihood curve of a family whose range is
// estimated with its shape (SL with a free threshold, SU, SB with free
// bounds; the normal curve in closed form).
//
// The data are sorted and standardised, y = (x - c) / S with c and S their
// mean and sd, so that the search works on numbers near 1 whatever the
// data's units; the curve is placed back in the data's units in double.
//
// Write u for the standardised distance of y from the location, u = (y -
// xi) / lambda (SL: u = y - xi, lambda 1), h(u) the family's map (SL ln u,
// SU asinh u, SB ln(u / (1 - u))) and z = gamma + delta h. The log-density
// of one value is
//   l = ln delta + ln h'(u) - ln lambda - z^2 / 2 - ln sqrt(2 pi),
// and for a fixed location and scale the best gamma and delta are those of
// a normal sample h_i (delta = 1 / sd(h), gamma = -delta mean(h)), which
// leaves the profile
//   l_p(xi, lambda) = -n ln sd(h) + sum ln h'(u_i) - n ln lambda - n/2 - n ln sqrt(2 pi).
// The search:
//  1. Nelder-Mead on the profile over the location and scale of a thinned
//     sample (1024 evenly spaced order statistics), from the family's moment
//     and percentile fits and a few spread-out starts. The bounds of SL and
//     SB are parametrised by their log distances to the nearest data value,
//     so that no step puts one inside the data.
//  2. Newton steps on all the parameters (gamma, delta, xi, ln lambda) over
//     the whole sample, with the exact first and second derivatives
//     (below), step halving to keep the likelihood rising and the bounds
//     outside, and Levenberg damping where the Hessian is not negative
//     definite. The Hessian at the maximum is the observed information.
//  3. When the likelihood has no maximum with the bounds outside the data
//     (a bound runs onto the nearest value, where the likelihood of SL and
//     SB grows without bound), the maximum product of spacings instead:
//     the mean of ln(F(y_(i)) - F(y_(i-1))), i = 1 .. n + 1, with F(y_(0))
//     = 0 and F(y_(n+1)) = 1 (Cheng and Amin, JRSS B 45, 1983), on the
//     thinned order statistics for large samples (the spacings grouped),
//     a tied pair counting with its density.
//  4. When the scale runs off to its limit (lambda of SU or SB, the
//     threshold distance of SL beyond 1e7 sd), the family is tending to a
//     limiting curve: the fit is reported as such.
//
// Derivatives. With ' for d/du, r = h'' / h' and s = ln lambda:
//   h_xi = -h' / lambda,  h_s = -u h',
//   h_xi,xi = h'' / lambda^2, h_xi,s = (u h'' + h') / lambda, h_s,s = u h' + u^2 h'',
//   g = ln h' - s:  g_xi = -r / lambda, g_s = -u r - 1,
//   g_xi,xi = r' / lambda^2, g_xi,s = (u r' + r) / lambda, g_s,s = u r + u^2 r',
// and for l = ln delta + g - z^2 / 2, with a, b among xi and s:
//   dl/dgamma = -z, dl/ddelta = 1/delta - z h, dl/da = g_a - z delta h_a,
//   d2l/dgamma2 = -1, d2l/dgamma ddelta = -h, d2l/dgamma da = -delta h_a,
//   d2l/ddelta2 = -1/delta^2 - h^2, d2l/ddelta da = -(z + delta h) h_a,
//   d2l/da db = g_ab - delta^2 h_a h_b - z delta h_ab.
#include "curves/data/mle.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "curves/data/data.hpp"
#include "curves/family.hpp"
#include "curves/pool.hpp"

namespace korvath::data {
namespace {

using curves::inf;
using curves::nan;

constexpr double ln_sqrt_2pi = 0.91893853320467274178;

enum class Kind { sl, su, sb };

// h, h', h'', r = h''/h', r' and ln h' of one standardised value; false
// when the value lies outside the range.
struct Terms {
  double u, h, h1, h2, r, r1, log_h1;
};

inline bool terms(Kind k, double y, double xi, double lambda, Terms* t) {
  switch (k) {
    case Kind::sl: {
      const double u = y - xi;
      if (!(u > 0)) return false;
      const double iu = 1 / u;
      *t = {u, std::log(u), iu, -iu * iu, -iu, iu * iu, 0};
      t->log_h1 = -t->h;
      return true;
    }
    case Kind::su: {
      const double u = (y - xi) / lambda;
      const double iq = 1 / (1 + u * u);
      const double h1 = std::sqrt(iq);
      *t = {u,
            std::asinh(u),
            h1,
            -u * iq * h1,
            -u * iq,
            (u * u - 1) * iq * iq,
            -0.5 * std::log1p(u * u)};
      return std::isfinite(t->h);
    }
    case Kind::sb: {
      const double a = y - xi, b = (xi + lambda) - y;
      if (!(a > 0 && b > 0)) return false;
      const double u = a / lambda, v = b / lambda;
      const double iuv = 1 / (u * v);
      *t = {u,
            std::log(a / b),
            iuv,
            (u - v) * iuv * iuv,
            (u - v) * iuv,
            (u * u + v * v) * iuv * iuv,
            -std::log(u) - std::log(v)};
      return std::isfinite(t->h);
    }
  }
  return false;
}

// Sums over blocks of a fixed size, each block's sums formed alone and the
// blocks added in order, so that the result does not depend on how many
// threads form them.
constexpr std::size_t block = 4096;

// Calls f(start, end, i) for every block i of [0, n), on the curve layer's
// threads when there are several blocks.
template <class F>
void for_blocks(std::size_t n, F&& f) {
  const std::size_t blocks = (n + block - 1) / block;
  auto one = [&](std::size_t i) {
    f(i * block, std::min(n, (i + 1) * block), i);
  };
  if (blocks < 4) {
    for (std::size_t i = 0; i < blocks; ++i) one(i);
  } else {
    curves::pool::run(blocks, curves::pool::threads(), one);
  }
}

// The profile log-likelihood at (xi, lambda), with the best gamma and delta;
// -inf when a value lies outside the range.
double profile(Kind k, const double* y, std::size_t n, double xi, double lambda,
               double* gamma, double* delta) {
  // The sums are taken about h of the middle value, so that a spread of h
  // far smaller than its mean (an SL threshold far out) keeps its digits.
  Terms mid;
  if (!terms(k, y[n / 2], xi, lambda, &mid)) return -inf;
  const double shift = mid.h;
  struct Part {
    double s1, s2, sj;
    bool ok;
  };
  std::vector<Part> part((n + block - 1) / block);
  for_blocks(n, [&](std::size_t start, std::size_t end, std::size_t i) {
    Part q{0, 0, 0, true};
    for (std::size_t j = start; j < end; ++j) {
      Terms t;
      if (!terms(k, y[j], xi, lambda, &t)) {
        q.ok = false;
        break;
      }
      const double h = t.h - shift;
      q.s1 += h;
      q.s2 += h * h;
      q.sj += t.log_h1;
    }
    part[i] = q;
  });
  double s1 = 0, s2 = 0, sj = 0;
  for (const Part& q : part) {
    if (!q.ok) return -inf;
    s1 += q.s1;
    s2 += q.s2;
    sj += q.sj;
  }
  const double count = static_cast<double>(n);
  const double mean = s1 / count;
  const double var = s2 / count - mean * mean;
  if (!(var > 0) || !std::isfinite(var)) return -inf;
  const double sd = std::sqrt(var);
  if (gamma != nullptr) *gamma = -(mean + shift) / sd;
  if (delta != nullptr) *delta = 1 / sd;
  const double ln_lambda = k == Kind::sl ? 0 : std::log(lambda);
  return -count * std::log(sd) + sj - count * ln_lambda - count / 2 -
         count * ln_sqrt_2pi;
}

// A point of the full search: gamma, delta, xi and s = ln lambda (s unused
// for SL).
struct Point {
  double g, d, xi, s;
};

// The log-likelihood at p and, when derivatives is set, its gradient and
// Hessian in (gamma, delta, xi, s); false when a value lies outside.
struct Value {
  double ll;
  double grad[4];
  double hess[4][4];
};

bool evaluate(Kind k, const double* y, std::size_t n, const Point& p,
              bool derivatives, Value* v) {
  const double lambda = k == Kind::sl ? 1 : std::exp(p.s);
  const double il = 1 / lambda;
  const double g = p.g, d = p.d;
  if (!(d > 0) || !std::isfinite(d) || !std::isfinite(lambda)) return false;
  struct Part {
    double ll;
    double grad[4];
    double hess[4][4];
    bool ok;
  };
  std::vector<Part> part((n + block - 1) / block);
  for_blocks(n, [&](std::size_t start, std::size_t end, std::size_t i) {
    Part q{};
    q.ok = true;
    double* bg = q.grad;
    double(*bh)[4] = q.hess;
    for (std::size_t j = start; j < end; ++j) {
      Terms t;
      if (!terms(k, y[j], p.xi, lambda, &t)) {
        q.ok = false;
        break;
      }
      const double z = g + d * t.h;
      q.ll += t.log_h1 - z * z / 2;
      if (!derivatives) continue;
      const double u = t.u;
      const double hx = -t.h1 * il, hs = -u * t.h1;
      const double hxx = t.h2 * il * il, hxs = (u * t.h2 + t.h1) * il;
      const double hss = u * t.h1 + u * u * t.h2;
      const double gx = -t.r * il, gs = -u * t.r - 1;
      const double gxx = t.r1 * il * il, gxs = (u * t.r1 + t.r) * il;
      const double gss = u * t.r + u * u * t.r1;
      const double zh = z + d * t.h;
      bg[0] -= z;
      bg[1] -= z * t.h;
      bg[2] += gx - z * d * hx;
      bg[3] += gs - z * d * hs;
      bh[0][1] -= t.h;
      bh[0][2] -= d * hx;
      bh[0][3] -= d * hs;
      bh[1][1] -= t.h * t.h;
      bh[1][2] -= zh * hx;
      bh[1][3] -= zh * hs;
      bh[2][2] += gxx - d * d * hx * hx - z * d * hxx;
      bh[2][3] += gxs - d * d * hx * hs - z * d * hxs;
      bh[3][3] += gss - d * d * hs * hs - z * d * hss;
    }
    part[i] = q;
  });
  double ll = 0;
  double gr[4] = {0, 0, 0, 0};
  double he[4][4] = {};
  for (const Part& q : part) {
    if (!q.ok) return false;
    ll += q.ll;
    for (int a = 0; a < 4; ++a) {
      gr[a] += q.grad[a];
      for (int b = a; b < 4; ++b) he[a][b] += q.hess[a][b];
    }
  }
  const double count = static_cast<double>(n);
  const double ln_d = std::log(d), s = k == Kind::sl ? 0 : p.s;
  v->ll = ll + count * (ln_d - s - ln_sqrt_2pi);
  if (!std::isfinite(v->ll)) return false;
  if (derivatives) {
    gr[1] += count / d;
    he[0][0] = -count;
    he[1][1] -= count / (d * d);
    for (int a = 0; a < 4; ++a) {
      v->grad[a] = gr[a];
      for (int b = a; b < 4; ++b) v->hess[a][b] = v->hess[b][a] = he[a][b];
    }
  }
  return true;
}

// Cholesky factorisation of the m x m positive definite matrix a (in place,
// lower triangle); false when it is not positive definite.
bool cholesky(double a[4][4], int m) {
  for (int j = 0; j < m; ++j) {
    double s = a[j][j];
    for (int k = 0; k < j; ++k) s -= a[j][k] * a[j][k];
    if (!(s > 0) || !std::isfinite(s)) return false;
    a[j][j] = std::sqrt(s);
    for (int i = j + 1; i < m; ++i) {
      double t = a[i][j];
      for (int k = 0; k < j; ++k) t -= a[i][k] * a[j][k];
      a[i][j] = t / a[j][j];
    }
  }
  return true;
}

// Solves L L^T x = b for the factor of cholesky().
void cholesky_solve(const double l[4][4], int m, const double* b, double* x) {
  double y[4];
  for (int i = 0; i < m; ++i) {
    double s = b[i];
    for (int k = 0; k < i; ++k) s -= l[i][k] * y[k];
    y[i] = s / l[i][i];
  }
  for (int i = m - 1; i >= 0; --i) {
    double s = y[i];
    for (int k = i + 1; k < m; ++k) s -= l[k][i] * x[k];
    x[i] = s / l[i][i];
  }
}

// The inverse of the m x m positive definite matrix a into inv; false when
// it is not positive definite.
bool invert(const double a[4][4], int m, double inv[4][4]) {
  double l[4][4];
  std::memcpy(l, a, sizeof l);
  if (!cholesky(l, m)) return false;
  for (int j = 0; j < m; ++j) {
    double e[4] = {0, 0, 0, 0}, col[4];
    e[j] = 1;
    cholesky_solve(l, m, e, col);
    for (int i = 0; i < m; ++i) inv[i][j] = col[i];
  }
  return true;
}

// Nelder-Mead maximisation of f over dim <= 4 coordinates from x0 with
// initial steps step; returns the best value, x0 holds its point.
template <class F>
double nelder_mead(F&& f, int dim, double* x0, const double* step,
                   int max_evaluations, double tolerance) {
  std::array<std::array<double, 4>, 5> v{};
  std::array<double, 5> fv{};
  for (int i = 0; i <= dim; ++i) {
    for (int j = 0; j < dim; ++j) v[i][j] = x0[j];
    if (i > 0) v[i][i - 1] += step[i - 1];
    fv[i] = f(v[i].data());
  }
  int evaluations = dim + 1;
  std::array<int, 5> order{};
  while (evaluations < max_evaluations) {
    for (int i = 0; i <= dim; ++i) order[i] = i;
    std::sort(order.begin(), order.begin() + dim + 1,
              [&](int a, int b) { return fv[a] > fv[b]; });
    const int best = order[0], worst = order[dim], second = order[dim - 1];
    double spread = 0;
    for (int i = 1; i <= dim; ++i) {
      for (int j = 0; j < dim; ++j) {
        spread = std::max(spread, std::fabs(v[order[i]][j] - v[best][j]));
      }
    }
    if (std::isfinite(fv[worst]) &&
        fv[best] - fv[worst] <= tolerance * (1 + std::fabs(fv[best])) &&
        spread < 1e-9) {
      break;
    }
    if (spread < 1e-13) break;
    std::array<double, 4> c{};
    for (int i = 0; i <= dim; ++i) {
      if (i == worst) continue;
      for (int j = 0; j < dim; ++j) c[j] += v[i][j] / dim;
    }
    auto along = [&](double t) {
      std::array<double, 4> p{};
      for (int j = 0; j < dim; ++j) p[j] = c[j] + t * (v[worst][j] - c[j]);
      return p;
    };
    const std::array<double, 4> r = along(-1);
    const double fr = f(r.data());
    ++evaluations;
    if (fr > fv[best]) {
      const std::array<double, 4> e = along(-2);
      const double fe = f(e.data());
      ++evaluations;
      if (fe > fr) {
        v[worst] = e;
        fv[worst] = fe;
      } else {
        v[worst] = r;
        fv[worst] = fr;
      }
      continue;
    }
    if (fr > fv[second]) {
      v[worst] = r;
      fv[worst] = fr;
      continue;
    }
    const std::array<double, 4> k = along(fr > fv[worst] ? -0.5 : 0.5);
    const double fk = f(k.data());
    ++evaluations;
    if (fk > std::max(fr, fv[worst])) {
      v[worst] = k;
      fv[worst] = fk;
      continue;
    }
    for (int i = 0; i <= dim; ++i) {  // shrink toward the best
      if (i == best) continue;
      for (int j = 0; j < dim; ++j)
        v[i][j] = v[best][j] + 0.5 * (v[i][j] - v[best][j]);
      fv[i] = f(v[i].data());
      ++evaluations;
    }
  }
  int best = 0;
  for (int i = 1; i <= dim; ++i) {
    if (fv[i] > fv[best]) best = i;
  }
  for (int j = 0; j < dim; ++j) x0[j] = v[best][j];
  return fv[best];
}

// The sorted, standardised sample and what the search knows of it.
struct Sample {
  const double* y;  // sorted
  std::size_t n;
  double lo, hi;                   // y[0], y[n - 1]
  std::vector<double> thin;        // evenly spaced order statistics
  std::vector<double> thin_count;  // the spacings each thinned spacing holds
  // The log-likelihood of the normal curve fitted to y (sd 1 with divisor
  // n), the limit of SL and SU as their scale runs off.
  double normal_ll;
};

// The search coordinates and the location and scale they stand for.
//   SL: t = ln(lo - xi).   SU: (xi, s).   SB: (t1, t2), xi = lo - e^t1,
//   xi + lambda = hi + e^t2.
constexpr double t_min = -36;         // a bound 2e-16 sd from the data
const double t_max = std::log(1e7);   // a bound or scale 1e7 sd out
const double s_min = std::log(1e-7);  // an SU scale of 1e-7 sd

struct Location {
  double xi, lambda;
};

bool location(Kind k, const Sample& s, const double* c, Location* at) {
  switch (k) {
    case Kind::sl:
      if (!(c[0] >= t_min && c[0] <= t_max)) return false;
      *at = {s.lo - std::exp(c[0]), 1};
      return at->xi < s.lo;
    case Kind::su:
      if (!(c[1] >= s_min && c[1] <= t_max) || !(std::fabs(c[0]) <= 1e7)) {
        return false;
      }
      *at = {c[0], std::exp(c[1])};
      return true;
    case Kind::sb: {
      if (!(c[0] >= t_min && c[0] <= t_max && c[1] >= t_min && c[1] <= t_max)) {
        return false;
      }
      const double a = std::exp(c[0]), b = std::exp(c[1]);
      *at = {s.lo - a, (s.hi - s.lo) + a + b};
      return at->xi < s.lo && at->xi + at->lambda > s.hi;
    }
  }
  return false;
}

int dimension(Kind k) { return k == Kind::sl ? 1 : 2; }

// The coordinates of a location and scale (false when a bound lies on or
// inside the data).
bool coordinates(Kind k, const Sample& s, double xi, double lambda, double* c) {
  switch (k) {
    case Kind::sl:
      if (!(xi < s.lo)) return false;
      c[0] = std::clamp(std::log(s.lo - xi), t_min, t_max);
      return true;
    case Kind::su:
      if (!(lambda > 0)) return false;
      c[0] = std::clamp(xi, -1e7, 1e7);
      c[1] = std::clamp(std::log(lambda), s_min, t_max);
      return true;
    case Kind::sb:
      if (!(xi < s.lo) || !(xi + lambda > s.hi)) return false;
      c[0] = std::clamp(std::log(s.lo - xi), t_min, t_max);
      c[1] = std::clamp(std::log(xi + lambda - s.hi), t_min, t_max);
      return true;
  }
  return false;
}

// Starting curves from the moment and percentile fits of the standardised
// sample, when they are of the family sought (with the SL threshold below
// the data: the upper threshold is fitted on -y).
void fit_starts(Kind k, const Sample& s,
                std::vector<std::array<double, 4>>* c) {
  const int family = k == Kind::sl   ? KORVATH_SL
                     : k == Kind::su ? KORVATH_SU
                                     : KORVATH_SB;
  korvath_curve cand[2];
  int m = 0;
  korvath_sample moments;
  if (korvath_sample_moments(s.y, nullptr, s.n, KORVATH_PLAIN, &moments) ==
      KORVATH_OK) {
    korvath_fitted f;
    const korvath_moments& mo = moments.moments;
    if (korvath_fit(mo.mean, mo.sd, mo.skew, mo.kurt, &f) == KORVATH_OK) {
      cand[m++] = f.curve;
    }
  }
  const double z = KORVATH_PERCENTILE_Z;
  double q[4];
  const double zs[4] = {-3 * z, -z, z, 3 * z};
  for (int i = 0; i < 4; ++i) {
    q[i] = sorted_quantile(s.y, s.n, korvath_normal_cdf(zs[i]));
  }
  korvath_data_fit pf;
  if (korvath_fit_quantiles(q, z, &pf) == KORVATH_OK) cand[m++] = pf.curve;
  for (int i = 0; i < m; ++i) {
    const korvath_curve& cv = cand[i];
    if (cv.family != family) continue;
    if (k == Kind::sl && cv.lambda < 0) continue;
    std::array<double, 4> x{};
    double xi = cv.xi, lambda = cv.lambda;
    // A bound inside the data is moved out to the nearest value's side.
    const double range = s.hi - s.lo;
    if (k != Kind::su && !(xi < s.lo)) xi = s.lo - 0.01 * range;
    if (k == Kind::sb && !(xi + lambda > s.hi)) {
      lambda = s.hi + 0.01 * range - xi;
    }
    if (coordinates(k, s, xi, lambda, x.data())) c->push_back(x);
  }
}

// Every start of the search, in coordinates.
std::vector<std::array<double, 4>> starts(Kind k, const Sample& s) {
  std::vector<std::array<double, 4>> c;
  fit_starts(k, s, &c);
  const double range = s.hi - s.lo;
  const double median = sorted_quantile(s.y, s.n, 0.5);
  switch (k) {
    case Kind::sl:
      for (double f : {0.05, 0.5, 3.0}) c.push_back({std::log(f * range)});
      break;
    case Kind::su:
      for (double sc : {0.5, 2.0}) c.push_back({median, std::log(sc)});
      break;
    case Kind::sb:
      for (auto [a, b] : {std::pair{0.05, 0.05},
                          {0.5, 0.5},
                          {0.05, 1.0},
                          {1.0, 0.05},
                          {3.0, 3.0}}) {
        c.push_back({std::log(a * range), std::log(b * range)});
      }
      break;
  }
  return c;
}

// The profile at coordinates c over the thinned sample.
double thinned_profile(Kind k, const Sample& s, const double* c) {
  Location at;
  if (!location(k, s, c, &at)) return -inf;
  return profile(k, s.thin.data(), s.thin.size(), at.xi, at.lambda, nullptr,
                 nullptr);
}

// Beyond these many sd (and below the reciprocal for an SU scale) a curve
// is its family's limit to within the rounding of its likelihood: an SL
// threshold or an SB bound far out, an SU scale far larger or smaller than
// the data's spread.
constexpr double far = 1e4;

// The limiting family a maximum lies next to, or nullptr: SL tends to the
// normal curve as its threshold runs off; SU to the normal curve as lambda
// grows and to SL as lambda shrinks with xi beyond the data; SB to SL as one
// bound runs off and to the normal curve (or SL) as both do.
const char* limit_of(Kind k, const Sample& s, const Point& p) {
  const double lambda = k == Kind::sl ? 1 : std::exp(p.s);
  switch (k) {
    case Kind::sl:
      return s.lo - p.xi > far ? "normal" : nullptr;
    case Kind::su:
      if (lambda > far) return "normal";
      // (With xi a thousand lambdas from the data at least: closer, the
      // curve is a spike at the nearest value, not an SL curve.)
      if (lambda < 1 / far &&
          (s.lo - p.xi > 1e3 * lambda || p.xi - s.hi > 1e3 * lambda)) {
        return "SL";
      }
      return nullptr;
    case Kind::sb: {
      const bool low = s.lo - p.xi > far, high = p.xi + lambda - s.hi > far;
      if (low && high) return "normal or SL";
      return low || high ? "SL" : nullptr;
    }
  }
  return nullptr;
}

// Newton steps on the whole sample from p. Returns false when the search
// leaves the family (a bound onto the data or the scale off to its limit);
// p and v hold the last point, iterations the steps taken, and definite
// whether the Hessian there is negative definite.
struct Newton {
  Point p;
  Value v;
  int iterations = 0;
  bool converged = false;
  bool definite = false;
  bool to_limit = false;  // running off toward the normal curve
};

Newton newton(Kind k, const Sample& s, Point p) {
  // Newton's method on the profile over the location coordinates a = (xi,
  // s) (SL: xi), gamma and delta always at their closed-form best. Its
  // gradient is dl/da there, its Hessian the Schur complement H_aa - H_ab
  // H_bb^-1 H_ba of the full Hessian with b = (gamma, delta); a step that
  // does not raise the profile is halved, and Levenberg damping takes over
  // where the profile is not concave.
  const int m = k == Kind::sl ? 1 : 2;
  Newton out;
  // gamma and delta at their best for q's location; the profile there.
  auto settle = [&](Point* q) {
    const double lambda = k == Kind::sl ? 1 : std::exp(q->s);
    return profile(k, s.y, s.n, q->xi, lambda, &q->g, &q->d);
  };
  out.p = p;
  if (!std::isfinite(settle(&out.p)) ||
      !evaluate(k, s.y, s.n, out.p, true, &out.v)) {
    return out;
  }
  double mu = 0;
  for (int it = 0; it < 60; ++it) {
    // The profile's negative Hessian and its gradient.
    const double(*h)[4] = out.v.hess;
    const double det = h[0][0] * h[1][1] - h[0][1] * h[0][1];
    double a[4][4] = {};
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < m; ++j) {
        const int r = 2 + i, c = 2 + j;
        // H_rb H_bb^-1 H_bc for the 2 x 2 block b.
        const double x0 = (h[1][1] * h[0][c] - h[0][1] * h[1][c]) / det;
        const double x1 = (h[0][0] * h[1][c] - h[0][1] * h[0][c]) / det;
        a[i][j] = -(h[r][c] - (h[r][0] * x0 + h[r][1] * x1));
      }
    }
    const double grad[2] = {out.v.grad[2], m == 2 ? out.v.grad[3] : 0};
    double step[2] = {0, 0};
    bool solved = false;
    for (int tries = 0; tries < 40 && !solved; ++tries) {
      double l[4][4];
      std::memcpy(l, a, sizeof l);
      for (int i = 0; i < m; ++i) l[i][i] += mu * (std::fabs(a[i][i]) + 1e-300);
      if (cholesky(l, m)) {
        cholesky_solve(l, m, grad, step);
        solved = true;
      } else {
        mu = mu == 0 ? 1e-4 : mu * 10;
      }
    }
    if (!solved) return out;
    double decrement = 0;
    for (int i = 0; i < m; ++i) decrement += step[i] * grad[i];
    if (decrement < 1e-10) {
      out.converged = true;
      break;
    }
    bool accepted = false;
    double gain = 0, t = 1;
    Point best_q = out.p;
    for (int halving = 0; halving < 20; ++halving, t /= 2) {
      Point q = out.p;
      q.xi += t * step[0];
      if (m == 2) q.s += t * step[1];
      double ll = settle(&q);
      if (!std::isfinite(ll)) continue;
      if (ll >= out.v.ll) {
        gain = ll - out.v.ll;
        best_q = q;
        accepted = true;
        // A full step that gains more than its prediction lies on a long
        // rise (toward a limit, or from a far start): go on doubling it
        // while the profile rises.
        for (double e = 2; halving == 0 && gain > decrement && e <= 1024;
             e *= 2) {
          Point r = out.p;
          r.xi += e * step[0];
          if (m == 2) r.s += e * step[1];
          const double lr = settle(&r);
          if (!(lr > ll)) break;
          ll = lr;
          gain = ll - out.v.ll;
          best_q = r;
        }
        break;
      }
    }
    ++out.iterations;
    if (!accepted) {
      // No rise along a step whose predicted gain is within the rounding
      // of the likelihood: the rounding floor, a maximum.
      if (decrement < 1e-6 * (1 + 1e-9 * std::fabs(out.v.ll))) {
        out.converged = true;
        break;
      }
      mu = mu == 0 ? 1e-4 : mu * 10;
      if (mu > 1e8) break;
      continue;
    }
    Value w;
    if (!evaluate(k, s.y, s.n, best_q, true, &w)) return out;
    out.p = best_q;
    out.v = w;
    if (mu == 0 && gain <= 1e-15 * std::fabs(w.ll)) {
      out.converged = true;
      break;
    }
    mu = mu / 10 < 1e-6 ? 0 : mu / 10;
    // A bound onto the nearest value or the scale off to its limit: the
    // search leaves the family's interior.
    const double lambda = m == 2 ? std::exp(out.p.s) : 1;
    double c[4];
    if (!coordinates(k, s, out.p.xi, lambda, c)) return out;
    if (limit_of(k, s, out.p) != nullptr) return out;
    // Below the normal curve's likelihood and running off toward it (an SL
    // threshold or an SU scale beyond 10 sd and growing): the supremum is
    // the normal limit, approached as 1 / distance^2; no use following it.
    const bool outward =
        k == Kind::sl ? step[0] < 0 : k == Kind::su && step[1] > 0;
    const double distance = k == Kind::sl ? s.lo - out.p.xi : std::exp(out.p.s);
    if (k != Kind::sb && outward && distance > 10 && out.v.ll < s.normal_ll) {
      out.to_limit = true;
      return out;
    }
    if (k == Kind::su
            ? !(c[1] > s_min)
            : !(c[0] > t_min + 4) || (k == Kind::sb && !(c[1] > t_min + 4))) {
      return out;
    }
  }
  const int full = k == Kind::sl ? 3 : 4;
  double a[4][4], inv[4][4];
  for (int i = 0; i < full; ++i) {
    for (int j = 0; j < full; ++j) a[i][j] = -out.v.hess[i][j];
  }
  out.definite = invert(a, full, inv);
  return out;
}

// The log product of the spacings of the curve (k; gamma, delta, xi,
// lambda) over sorted values y with counts (the spacings each gap holds:
// null for one each), including the two outer spacings.
double log_spacings(Kind k, const double* y, const double* count, std::size_t n,
                    double g, double d, double xi, double lambda) {
  if (!(d > 0) || !std::isfinite(d)) return -inf;
  double total = 0;
  double z_prev = -inf;
  for (std::size_t i = 0; i <= n; ++i) {
    double z = inf;
    if (i < n) {
      Terms t;
      if (!terms(k, y[i], xi, lambda, &t)) return -inf;
      z = g + d * t.h;
      if (i > 0 && y[i] == y[i - 1]) {
        // A tie: the value counts with its density (on the standardised
        // scale, where spacings are of the order of 1 / n).
        total += (count == nullptr ? 1 : count[i]) *
                 (-z * z / 2 - ln_sqrt_2pi + std::log(d) + t.log_h1 -
                  (k == Kind::sl ? 0 : std::log(lambda)) -
                  std::log(static_cast<double>(n)));
        continue;
      }
    }
    double dp;
    if (z_prev >= 0) {
      dp = korvath_normal_sf(z_prev) - korvath_normal_sf(z);
    } else {
      dp = korvath_normal_cdf(z) - korvath_normal_cdf(z_prev);
    }
    if (!(dp > 0)) return -inf;
    const double c = count == nullptr ? 1 : count[i];
    total += c * (std::log(dp) - std::log(c));
    z_prev = z;
  }
  return total;
}

// The product of spacings, maximised over (gamma, ln delta) and the
// location coordinates by Nelder-Mead from the profile's best point.
Point spacings(Kind k, const Sample& s, const double* c0, Point start,
               double* value) {
  const int dim = dimension(k) + 2;
  const bool whole = s.n <= 2048;
  const double* y = whole ? s.y : s.thin.data();
  const double* count = whole ? nullptr : s.thin_count.data();
  const std::size_t m = whole ? s.n : s.thin.size();
  auto f = [&](const double* c) {
    Location at;
    if (!location(k, s, c + 2, &at)) return -inf;
    return log_spacings(k, y, count, m, c[0], std::exp(c[1]), at.xi, at.lambda);
  };
  double x[4] = {start.g, std::log(start.d), c0[0],
                 dimension(k) > 1 ? c0[1] : 0};
  const double step[4] = {0.1, 0.1, 0.5, 0.5};
  double best = -inf;
  for (int round = 0; round < 3; ++round) {
    const double got = nelder_mead(f, dim, x, step, 1500, 1e-12);
    if (!(got > best + 1e-10 * std::fabs(got))) {
      best = std::max(best, got);
      break;
    }
    best = got;
  }
  Location at{start.xi, k == Kind::sl ? 1 : std::exp(start.s)};
  if (!location(k, s, x + 2, &at)) best = -inf;
  *value = best;
  return {x[0], std::exp(x[1]), at.xi, std::log(at.lambda)};
}

void set_covariance_fixed(korvath_likelihood_fit* out) {
  for (int i = 0; i < 4; ++i) {
    out->estimated[i] = 0;
    out->standard_error[i] = nan;
  }
  for (double& v : out->covariance) v = nan;
  for (double& v : out->correlation) v = nan;
}

// The curve in the data's units from a standardised point, and the Jacobian
// of (gamma, delta, lambda, xi) in the search parameters (gamma, delta, xi,
// s).
struct Placed {
  korvath_curve curve;
  double jac[4][4];
};

Placed place(Kind k, const Point& p, double c, double scale, bool mirrored) {
  Placed out{};
  const double lambda = k == Kind::sl ? 1 : std::exp(p.s);
  out.jac[0][0] = 1;
  out.jac[1][1] = 1;
  switch (k) {
    case Kind::sl: {
      const double sign = mirrored ? -1 : 1;
      out.curve = {KORVATH_SL, p.g - p.d * std::log(scale), p.d, sign,
                   c + sign * scale * p.xi};
      out.jac[0][1] = -std::log(scale);
      out.jac[3][2] = sign * scale;
      break;
    }
    case Kind::su:
    case Kind::sb:
      out.curve = {k == Kind::su ? KORVATH_SU : KORVATH_SB, p.g, p.d,
                   scale * lambda, c + scale * p.xi};
      out.jac[2][3] = scale * lambda;
      out.jac[3][2] = scale;
      break;
  }
  return out;
}

struct Attempt {
  bool ok = false;
  int estimator = KORVATH_BY_MAXIMUM;
  Placed placed{};
  Point p{};
  Newton n{};
  const char* limit = nullptr;
};

// One direction of one family on the standardised sample.
Attempt search(Kind k, const Sample& s) {
  Attempt out;
  const int dim = dimension(k);
  const std::vector<std::array<double, 4>> c = starts(k, s);
  auto f = [&](const double* x) { return thinned_profile(k, s, x); };
  struct Found {
    double value;
    std::array<double, 4> x;
  };
  // The starts ranked by their profile; a short search from the best three
  // (the Newton steps on the whole sample polish the best of them).
  std::vector<Found> ranked;
  ranked.reserve(c.size());
  for (const std::array<double, 4>& x : c) ranked.push_back({f(x.data()), x});
  std::stable_sort(
      ranked.begin(), ranked.end(),
      [](const Found& a, const Found& b) { return a.value > b.value; });
  std::vector<Found> found;
  for (std::size_t i = 0; i < ranked.size() && i < 3; ++i) {
    std::array<double, 4> x = ranked[i].x;
    const double step[2] = {0.5, 0.5};
    const double v = nelder_mead(f, dim, x.data(), step, 200, 1e-9);
    if (std::isfinite(v)) found.push_back({v, x});
  }
  if (found.empty()) return out;
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.value > b.value; });
  // Newton from the best starts on the whole sample; the first that
  // converges to a maximum with the bounds outside the data wins. A start
  // next to the family's limit, or a search that runs off to it, is kept
  // as the limit; one with a bound onto the data as a case for spacings.
  bool have_limit = false;
  Point limit_point{};
  const Found* bound_hit = nullptr;
  auto point_of = [&](const std::array<double, 4>& x, Point* p) {
    Location at;
    if (!location(k, s, x.data(), &at)) return false;
    *p = {0, 0, at.xi, k == Kind::sl ? 0 : std::log(at.lambda)};
    return std::isfinite(profile(k, s.y, s.n, at.xi, at.lambda, &p->g, &p->d));
  };
  const char* limit_name = nullptr;
  auto keep_limit = [&](const Point& p, const char* name) {
    if (!have_limit) {
      have_limit = true;
      limit_point = p;
      limit_name = name != nullptr ? name : limit_of(k, s, p);
    }
  };
  for (std::size_t i = 0; i < found.size() && i < 3; ++i) {
    const std::array<double, 4>& x = found[i].x;
    Point p;
    if (!point_of(x, &p)) continue;
    const bool at_bound =
        k == Kind::su ? x[1] <= s_min + 1e-3
                      : x[0] <= t_min + 1 || (dim > 1 && x[1] <= t_min + 1);
    if (limit_of(k, s, p) != nullptr) {
      keep_limit(p, nullptr);
      continue;
    }
    if (at_bound) {
      if (bound_hit == nullptr) bound_hit = &found[i];
      continue;
    }
    const Newton nt = newton(k, s, p);
    if (nt.to_limit || limit_of(k, s, nt.p) != nullptr) {
      keep_limit(nt.p, nt.to_limit ? "normal" : nullptr);
      continue;
    }
    double cc[4] = {0, 0, 0, 0};
    const double lam = k == Kind::sl ? 1 : std::exp(nt.p.s);
    const bool interior =
        nt.converged && nt.definite && coordinates(k, s, nt.p.xi, lam, cc) &&
        (k == Kind::su ? cc[1] > s_min + 1
                       : cc[0] > t_min + 4 && (dim == 1 || cc[1] > t_min + 4));
    if (interior) {
      out.ok = true;
      out.p = nt.p;
      out.n = nt;
      return out;
    }
    if (bound_hit == nullptr) bound_hit = &found[i];
  }
  if (bound_hit == nullptr && have_limit) {
    // The likelihood rises toward the family's limit.
    out.ok = true;
    out.estimator = KORVATH_BY_LIMIT;
    out.p = limit_point;
    out.limit = limit_name;
    if (out.limit == nullptr) out.limit = k == Kind::sl ? "normal" : "SL";
    return out;
  }
  if (bound_hit == nullptr) return out;
  // No maximum with the bounds outside the data: the product of spacings.
  // The product of spacings has its own maximum with a bound close to the
  // data, often within a thousandth of the range: starts with the bounds
  // 1e-4, 1e-2 and 0.3 of the range out (SU: scales of 0.03, 0.3 and 1 sd
  // about the profile's best location), the best kept.
  const double range = s.hi - s.lo;
  double best_value = -inf;
  Point best_q{};
  for (const double f : {1e-4, 1e-2, 0.3}) {
    std::array<double, 4> start = bound_hit->x;
    if (k != Kind::su) {
      for (int j = 0; j < dim; ++j) start[j] = std::log(f * range);
    } else {
      start[1] = std::log(f == 1e-4 ? 0.03 : f == 1e-2 ? 0.3 : 1.0);
    }
    Location at;
    if (!location(k, s, start.data(), &at)) continue;
    Point p{0, 0, at.xi, k == Kind::sl ? 0 : std::log(at.lambda)};
    if (!std::isfinite(profile(k, s.y, s.n, at.xi, at.lambda, &p.g, &p.d))) {
      continue;
    }
    double value;
    const Point q = spacings(k, s, start.data(), p, &value);
    if (value > best_value) {
      best_value = value;
      best_q = q;
    }
  }
  if (!std::isfinite(best_value)) return out;
  out.ok = true;
  out.estimator = KORVATH_BY_SPACINGS;
  out.p = best_q;
  return out;
}

// The largest |entry| of a row of the Jacobian, by which it is scaled.
double jac_scale(const double* row, int m) {
  double scale = 0;
  for (int r = 0; r < m; ++r) scale = std::max(scale, std::fabs(row[r]));
  return scale;
}

// Standard errors, covariance and correlation of the curve's parameters
// from the observed information at a maximum.
void set_covariance(Kind k, const Attempt& a, korvath_likelihood_fit* out) {
  set_covariance_fixed(out);
  // The parameters the family estimates, whatever the estimator; their
  // standard errors only at a maximum.
  const int free_params[4] = {1, 1, k != Kind::sl, 1};
  for (int i = 0; i < 4; ++i) {
    out->estimated[i] = free_params[i];
    if (!free_params[i]) out->standard_error[i] = 0;
  }
  if (a.estimator != KORVATH_BY_MAXIMUM || !a.n.definite) return;
  const int m = k == Kind::sl ? 3 : 4;
  double info[4][4], inv[4][4];
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < m; ++j) info[i][j] = -a.n.v.hess[i][j];
  }
  if (!invert(info, m, inv)) return;
  // J V J' for the symmetric part of V, each pair formed once, so that the
  // covariance is symmetric to the last bit.
  for (int i = 0; i < 4; ++i) {
    for (int j = i; j < 4; ++j) {
      double v = 0;
      for (int r = 0; r < m; ++r) {
        for (int t = 0; t < m; ++t) {
          v += a.placed.jac[i][r] * (0.5 * (inv[r][t] + inv[t][r])) *
               a.placed.jac[j][t];
        }
      }
      out->covariance[4 * i + j] = out->covariance[4 * j + i] = v;
    }
  }
  // The standard errors with each row of J scaled first, so that data of
  // scale 1e300 (whose variances overflow) or 1e-300 keep them.
  for (int i = 0; i < 4; ++i) {
    if (!free_params[i]) continue;
    const double scale = jac_scale(a.placed.jac[i], m);
    double v = 0;
    for (int r = 0; r < m; ++r) {
      for (int t = 0; t < m; ++t) {
        v += (a.placed.jac[i][r] / scale) * (0.5 * (inv[r][t] + inv[t][r])) *
             (a.placed.jac[i][t] / scale);
      }
    }
    out->standard_error[i] = scale * std::sqrt(v);
  }
  // The correlation from the same scaled rows, whose scales cancel: at any
  // data scale it keeps the digits that the covariance loses.
  double rows[4][4] = {};
  for (int i = 0; i < 4; ++i) {
    if (!free_params[i]) continue;
    const double scale = jac_scale(a.placed.jac[i], m);
    for (int r = 0; r < m; ++r) rows[i][r] = a.placed.jac[i][r] / scale;
  }
  double scaled[4][4] = {};
  for (int i = 0; i < 4; ++i) {
    for (int j = i; j < 4; ++j) {
      double v = 0;
      for (int r = 0; r < m; ++r) {
        for (int t = 0; t < m; ++t)
          v += rows[i][r] * (0.5 * (inv[r][t] + inv[t][r])) * rows[j][t];
      }
      scaled[i][j] = scaled[j][i] = v;
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = i; j < 4; ++j) {
      double rho = 0;
      if (free_params[i] && free_params[j]) {
        const double d = std::sqrt(scaled[i][i]) * std::sqrt(scaled[j][j]);
        rho = i == j ? (scaled[i][i] > 0 ? 1.0 : nan)
                     : (d > 0 ? scaled[i][j] / d : nan);
      }
      out->correlation[4 * i + j] = out->correlation[4 * j + i] = rho;
    }
  }
}

Kind kind_of(int family) {
  return family == KORVATH_SL   ? Kind::sl
         : family == KORVATH_SU ? Kind::su
                                : Kind::sb;
}

// Moves a bound that the rounding of its placement in the data's units put
// on or inside the data (a bound within an ulp of the nearest value, an SB
// range of 1e9 whose lambda rounds by more than the gap) out to the nearest
// double beyond the data, so that every value lies strictly inside.
void keep_outside(korvath_curve* cv, double min, double max) {
  if (cv->family == KORVATH_SL) {
    if (cv->lambda > 0 && !(cv->xi < min)) cv->xi = std::nextafter(min, -inf);
    if (cv->lambda < 0 && !(cv->xi > max)) cv->xi = std::nextafter(max, inf);
  } else if (cv->family == KORVATH_SB) {
    if (!(cv->xi < min)) {
      const double hi = cv->xi + cv->lambda;
      cv->xi = std::nextafter(min, -inf);
      cv->lambda = hi - cv->xi;
    }
    // The upper end xi + lambda beyond max: lambda grown by steps that
    // double from the spacing of doubles at max (the placement at 1e9 can
    // miss by half a spacing of xi, far more than one of lambda's).
    double step = std::max(std::nextafter(std::fabs(max), inf) - std::fabs(max),
                           std::nextafter(cv->lambda, inf) - cv->lambda);
    for (int i = 0; i < 200 && !(curves::params(*cv).below_upper(max) > 0);
         ++i, step *= 2) {
      cv->lambda += step;
    }
  }
}

// The SU curve that is the SL curve sl to within 1e-12 in z: asinh(u) =
// ln 2u + O(u^-2), so with xi at the SL threshold and lambda a millionth of
// the nearest value's distance from it (min and max: the data's extremes),
// gamma + delta asinh((x - xi) / lambda) is the SL curve's z.
korvath_curve su_form(const korvath_curve& sl, double min, double max) {
  const double gap = sl.lambda > 0 ? min - sl.xi : sl.xi - max;
  const double lambda = 1e-6 * gap;
  const double shift = sl.delta * std::log(2 / lambda);
  return sl.lambda > 0 ? korvath_curve{KORVATH_SU, sl.gamma - shift, sl.delta,
                                       lambda, sl.xi}
                       : korvath_curve{KORVATH_SU, -sl.gamma + shift, sl.delta,
                                       lambda, sl.xi};
}

// The SB curve that is the SL curve sl to within about 1e-8 in z: its other
// bound L = 1e8 ranges beyond the data, where ln((x - xi) / (xi + L - x)) =
// ln(x - xi) - ln L + O((x - xi) / L). (Not further: the rounding of xi =
// threshold - L moves an upper threshold by L times the double spacing.)
korvath_curve sb_form(const korvath_curve& sl, double min, double max) {
  const double l = 1e8 * (max - min);
  const double shift = sl.delta * std::log(l);
  return sl.lambda > 0
             ? korvath_curve{KORVATH_SB, sl.gamma + shift, sl.delta, l, sl.xi}
             : korvath_curve{KORVATH_SB, -sl.gamma - shift, sl.delta, l,
                             sl.xi - l};
}

// The SB curve that is the normal curve of mean mu and sd sigma to within
// about 1e-11 relative in z: bounds L / 2 = 5e5 sigma either side of mu,
// where ln((L/2 + d) / (L/2 - d)) = 4 d / L + O((d / L)^3).
korvath_curve sb_form_of_normal(double mu, double sigma) {
  const double l = 1e6 * sigma;
  return korvath_curve{KORVATH_SB, 0, l / (4 * sigma), l, mu - l / 2};
}

// The SU curve that is the normal curve of mean mu and sd sigma to within
// 1e-12 relative in z: lambda = 1e6 sigma, where asinh(u) = u - u^3 / 6 ..
korvath_curve su_form_of_normal(double mu, double sigma) {
  const double lambda = 1e6 * sigma;
  return korvath_curve{KORVATH_SU, 0, lambda / sigma, lambda, mu};
}

// Fills the sample's thinned order statistics: the least and largest value
// and evenly spaced ones between.
void thin(Sample* s) {
  const std::size_t m = std::min<std::size_t>(s->n, 1024);
  s->thin.resize(m);
  s->thin_count.resize(m + 1);
  std::size_t previous = 0;
  for (std::size_t j = 0; j < m; ++j) {
    // The order statistic of rank round((j + 1/2) n / m), counted from 1.
    std::size_t rank = static_cast<std::size_t>(
        std::lround((static_cast<double>(j) + 0.5) * static_cast<double>(s->n) /
                    static_cast<double>(m)));
    rank = std::clamp<std::size_t>(rank, previous + 1, s->n - (m - 1 - j));
    // The extremes themselves, where the likelihood of a bound is decided.
    if (j == 0) rank = 1;
    if (j + 1 == m) rank = s->n;
    s->thin[j] = s->y[rank - 1];
    s->thin_count[j] = static_cast<double>(rank - previous);
    previous = rank;
  }
  s->thin_count[m] = static_cast<double>(s->n + 1 - previous);
}

}  // namespace

double sorted_quantile(const double* y, std::size_t n, double p) {
  const double h = static_cast<double>(n) * p + 0.5;
  if (h <= 1) return y[0];
  if (h >= static_cast<double>(n)) return y[n - 1];
  const auto i = static_cast<std::size_t>(h);
  const double f = h - static_cast<double>(i);
  return y[i - 1] + f * (y[i] - y[i - 1]);
}

void clear_covariance(korvath_likelihood_fit* out) {
  set_covariance_fixed(out);
}

int fit_mle_free(const double* x, std::size_t n, int family, double* work,
                 korvath_likelihood_fit* out) {
  korvath_data_fit& f = out->fit;
  // The normal curve: the mean and sd in closed form.
  if (family == KORVATH_NORMAL) {
    const int status = korvath_fit_mle_known(x, n, KORVATH_NORMAL, 0, 0, out);
    return status;
  }
  const int k = family == KORVATH_SL ? 3 : 4;
  out->parameters = k;
  korvath_sample m;
  if (korvath_sample_moments(x, nullptr, n, KORVATH_PLAIN, &m) != KORVATH_OK) {
    std::memcpy(f.message, m.message, sizeof f.message);
    f.status = m.status;
    return m.status;
  }
  f.sample.count = m.count;
  f.sample.min = m.min;
  f.sample.max = m.max;
  const double c = m.moments.mean, scale = m.moments.sd;
  std::memcpy(work, x, n * sizeof *x);
  sort_values(work, n);
  Attempt best;
  double best_ll = -inf;
  const Kind kind = kind_of(family);
  for (std::size_t i = 0; i < n; ++i) work[i] = (work[i] - c) / scale;
  for (int side = 0; side < (kind == Kind::sl ? 2 : 1); ++side) {
    const bool mirrored = side == 1;
    if (mirrored) {
      // -y, sorted (exactly (c - x) / scale): the upper threshold as a
      // lower one.
      std::reverse(work, work + n);
      for (std::size_t i = 0; i < n; ++i) work[i] = -work[i];
    }
    const double count = static_cast<double>(n);
    Sample s{work,
             n,
             work[0],
             work[n - 1],
             {},
             {},
             -count / 2 - count * ln_sqrt_2pi};
    thin(&s);
    Attempt a = search(kind, s);
    if (!a.ok) continue;
    a.placed = place(kind, a.p, c, scale, mirrored);
    keep_outside(&a.placed.curve, m.min, m.max);
    if (korvath_curve_check(&a.placed.curve, nullptr, 0) != KORVATH_OK) {
      continue;
    }
    double ll;
    korvath_log_likelihood(&a.placed.curve, x, nullptr, n, &ll);
    // A maximum of the likelihood before any other estimator, then the
    // larger likelihood.
    const bool better = !best.ok ||
                        (a.estimator == KORVATH_BY_MAXIMUM) >
                            (best.estimator == KORVATH_BY_MAXIMUM) ||
                        ((a.estimator == KORVATH_BY_MAXIMUM) ==
                             (best.estimator == KORVATH_BY_MAXIMUM) &&
                         ll > best_ll);
    if (better) {
      best = a;
      best_ll = ll;
    }
  }
  if (!best.ok) {
    say(f.message,
        "no %s curve found: the search for the maximum likelihood failed "
        "from every start",
        korvath_family_name(family));
    f.status = KORVATH_E_NO_CURVE;
    return f.status;
  }
  if (kind == Kind::su && (best.estimator == KORVATH_BY_SPACINGS ||
                           (best.estimator == KORVATH_BY_LIMIT &&
                            std::strcmp(best.limit, "SL") == 0))) {
    // Along the path to SL the best SU curves are SL curves in SU's form,
    // and the same holds of the product of spacings: where the SL curve is
    // the better, its SU form stands for the SU fit.
    korvath_likelihood_fit sl;
    sl.fit = f;
    // (Compared like with like: products of spacings, or likelihoods, the
    // latter also when the SL fit is a maximum and the SU search fell back
    // to spacings on its way toward it.)
    if (fit_mle_free(x, n, KORVATH_SL, work, &sl) == KORVATH_OK &&
        ((sl.estimator == KORVATH_BY_SPACINGS) ==
             (best.estimator == KORVATH_BY_SPACINGS) ||
         sl.estimator == KORVATH_BY_MAXIMUM)) {
      const korvath_curve su = su_form(sl.fit.curve, m.min, m.max);
      double ll;
      if (korvath_curve_check(&su, nullptr, 0) == KORVATH_OK &&
          korvath_log_likelihood(&su, x, nullptr, n, &ll) == KORVATH_OK) {
        bool better = ll > best_ll;
        if (best.estimator == KORVATH_BY_SPACINGS &&
            sl.estimator == KORVATH_BY_SPACINGS) {
          // Compare the products of spacings, on the standardised sample.
          std::memcpy(work, x, n * sizeof *x);
          sort_values(work, n);
          for (std::size_t i = 0; i < n; ++i) work[i] = (work[i] - c) / scale;
          auto value = [&](const korvath_curve& v) {
            return log_spacings(Kind::su, work, nullptr, n, v.gamma, v.delta,
                                (v.xi - c) / scale, v.lambda / scale);
          };
          better = value(su) > value(best.placed.curve);
        }
        if (better) {
          best.placed.curve = su;
          best_ll = ll;
          if (best.estimator == KORVATH_BY_SPACINGS &&
              sl.estimator != KORVATH_BY_SPACINGS) {
            best.estimator = KORVATH_BY_LIMIT;
            best.limit = "SL";
          }
        }
      }
    }
    out->parameters = k;
  }
  if (best.estimator == KORVATH_BY_LIMIT) {
    // Far along the path the best curves of the family are its limit in the
    // family's form: where that is the better, it stands for the fit.
    korvath_curve forms[2];
    int count = 0;
    if (kind == Kind::sb) {
      forms[count++] = sb_form_of_normal(m.moments.mean, m.moments.sd);
      korvath_likelihood_fit sl;
      sl.fit = f;
      if (fit_mle_free(x, n, KORVATH_SL, work, &sl) == KORVATH_OK &&
          sl.estimator != KORVATH_BY_SPACINGS) {
        forms[count++] = sb_form(sl.fit.curve, m.min, m.max);
      }
    } else if (kind == Kind::su && std::strcmp(best.limit, "normal") == 0) {
      forms[count++] = su_form_of_normal(m.moments.mean, m.moments.sd);
    }
    for (int i = 0; i < count; ++i) {
      korvath_curve& form = forms[i];
      double ll;
      if (korvath_curve_check(&form, nullptr, 0) != KORVATH_OK) continue;
      keep_outside(&form, m.min, m.max);
      if (korvath_log_likelihood(&form, x, nullptr, n, &ll) == KORVATH_OK &&
          ll > best_ll) {
        best.placed.curve = form;
        best_ll = ll;
      }
    }
  }
  if (!std::isfinite(best_ll)) {
    say(f.message,
        "the %s fit's log-likelihood is not finite: the values lie too far "
        "apart (beyond half the double range) for its density",
        korvath_family_name(family));
    f.curve = korvath_curve{};
    f.status = KORVATH_E_RANGE;
    return f.status;
  }
  f.curve = best.placed.curve;
  out->estimator = best.estimator;
  out->iterations = best.n.iterations;
  out->log_likelihood = best_ll;
  out->aic = 2 * k - 2 * best_ll;
  out->bic = k * std::log(static_cast<double>(n)) - 2 * best_ll;
  set_covariance(kind, best, out);
  count_outside_range(f.curve, x, nullptr, n, &f.below, &f.above);
  switch (best.estimator) {
    case KORVATH_BY_SPACINGS:
      if (kind == Kind::su) {
        say(f.message,
            "the likelihood of the SU family has no maximum here (it grows "
            "without bound as the curve narrows to a spike at a value): "
            "fitted by the maximum product of spacings");
      } else {
        say(f.message,
            "the likelihood of the %s family has no maximum with its bounds "
            "outside the data (it grows without bound as a bound nears the "
            "nearest value): fitted by the maximum product of spacings",
            korvath_family_name(family));
      }
      break;
    case KORVATH_BY_LIMIT:
      say(f.message,
          "the likelihood of the %s family rises toward the %s curve, its "
          "limit: the curve returned is far along that path; fit the limit "
          "itself",
          korvath_family_name(family), best.limit);
      break;
    default:
      break;
  }
  f.status = KORVATH_OK;
  return KORVATH_OK;
}

}  // namespace korvath::data

extern "C" int korvath_fit_mle(const double* x, std::size_t n, int family,
                               double* work, korvath_likelihood_fit* out) {
  using namespace korvath::data;
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  *out = korvath_likelihood_fit{};
  start_fit(&out->fit, KORVATH_BY_LIKELIHOOD);
  out->log_likelihood = out->aic = out->bic = NAN;
  clear_covariance(out);
  korvath_data_fit& f = out->fit;
  auto fail = [&](int status) {
    f.status = status;
    return status;
  };
  if (x == nullptr) return fail(check_values(x, 1, f.message));
  if (family != KORVATH_NORMAL && family != KORVATH_SL &&
      family != KORVATH_SU && family != KORVATH_SB) {
    const char* name = korvath_family_name(family);
    if (name != nullptr) {
      say(f.message,
          "family %s: the likelihood fit takes the normal, SL, SU and SB "
          "families",
          name);
    } else {
      say(f.message,
          "family %d is no family: the likelihood fit takes the normal, SL, "
          "SU and SB families",
          family);
    }
    return fail(KORVATH_E_ARGUMENT);
  }
  if (const int status = check_values(x, n, f.message); status != KORVATH_OK) {
    return fail(status);
  }
  const std::size_t least = family == KORVATH_NORMAL ? 2 : 5;
  if (n < least) {
    say(f.message, "%zu value%s: the %s fit needs at least %zu", n,
        n == 1 ? "" : "s", korvath_family_name(family), least);
    return fail(KORVATH_E_ARGUMENT);
  }
  Scratch s(work, n);
  if (!s.ok()) {
    say(f.message, "out of memory");
    return fail(KORVATH_E_ARGUMENT);
  }
  return fit_mle_free(x, n, family, s.get(), out);
}
