// SPDX-License-Identifier: MIT
//
// The lane kernels, written once over an instruction set I that gives the
// vector types (I::vd of I::width doubles, I::vm its lane masks) and SLEEF's
// vector functions of 1.0 ulp (erfc 1.5 ulp). Each kernel computes the
// defining formula of family.hpp and normal.cpp in the same order of
// operations and marks the lanes it does not serve (an end of a range, an
// infinity or NaN, a tail where a function leaves the normal doubles, the
// clamp of a quantile to the inside of its range): those elements are
// recomputed by the scalar function, so the lanes never change what the
// scalar functions do at the edges.
//
// Included once by each instruction set's translation unit, inside an
// unnamed namespace there.

// Lane helpers. Comparisons give masks of all ones, select is c ? a : b.
template <class I>
struct lanes {
  using vd = typename I::vd;
  using vm = typename I::vm;
  static constexpr int width = I::width;

  static vd splat(double v) {
    vd r;
    for (int k = 0; k < width; ++k) r[k] = v;
    return r;
  }
  static vd abs(vd a) { return a < 0.0 ? -a : a; }
  // Beyond |z| = 8 (tail probabilities below 1e-15) the tails and the
  // density multiply the error of z by about z: a unit in the last place of
  // the vector logarithm there costs 1e-13 of the density, so those z are
  // left to the scalar functions, whose logarithms are correctly rounded
  // nearly always.
  static vm far_tail(vd z) { return abs(z) > 8.0; }
  // The lanes where a is finite (neither infinite nor NaN).
  static vm finite(vd a) { return abs(a) < splat(inf_value()); }
  static constexpr double inf_value() { return __builtin_inf(); }
};

// The standard normal distribution over lanes (normal.cpp).
template <class I>
struct lane_normal {
  using L = lanes<I>;
  using vd = typename I::vd;
  using vm = typename I::vm;

  static constexpr double sqrt1_2 = 0.70710678118654752440;
  static constexpr double sqrt_2pi = 2.50662827463100050242;
  static constexpr double ln_sqrt_2pi = 0.91893853320467274178;

  // Phi(z) = erfc(-z / sqrt 2) / 2 for z >= -37; below, where Phi nears the
  // subnormals and SLEEF's erfc is accurate only to DBL_MIN, and for NaN,
  // the lane is handed back.
  static vd cdf(vd z, vm& bad) {
    bad |= ~(z >= -37.0) | ~L::finite(z);
    return 0.5 * I::erfc(-z * sqrt1_2);
  }
  static vd pdf(vd z) { return I::exp(-0.5 * z * z) / sqrt_2pi; }
  static vd logpdf(vd z) { return -0.5 * z * z - ln_sqrt_2pi; }

  // c[0] + c[1] x + ... by Horner's rule, as the scalar polynomial().
  template <int N>
  [[gnu::always_inline]] static vd polynomial(const double (&c)[N], vd x) {
    vd s = L::splat(c[N - 1]);
    for (int i = N - 1; i-- > 0;) s = s * x + c[i];
    return s;
  }

  // Wichura's AS 241 (the coefficients of normal.cpp), for 1e-300 < p < 1;
  // other lanes (0, 1, outside, NaN and the probabilities where the scalar
  // quantile adds Newton steps) are handed back. The tails' logarithm is
  // evaluated only for vectors with a lane in a tail.
  [[gnu::always_inline]] static vd quantile(vd p, vm& bad) {
    bad |= ~(p > 1e-300) | ~(p < 1.0);
    const vd q = p - 0.5;
    const vd r0 = 0.180625 - q * q;
    const vd central = q * polynomial(as241::central_num, r0) /
                       polynomial(as241::central_den, r0);
    const vm tail = L::abs(q) > 0.425;
    if (!I::any(tail)) return central;
    // 1 - p is exact for p >= 1/2.
    const vd s = q < 0.0 ? p : 1.0 - p;
    const vd r = I::sqrt(-I::log(s));
    const vd r1 = r - 1.6, r2 = r - 5.0;
    vd x = polynomial(as241::near_num, r1) / polynomial(as241::near_den, r1);
    const vm far = r > 5.0;
    if (I::any(far)) {
      x = far ? polynomial(as241::far_num, r2) / polynomial(as241::far_den, r2)
              : x;
    }
    x = q < 0.0 ? -x : x;
    return tail ? x : central;
  }
};

// The continuous families over lanes (family.hpp): z(x), x(z) pulled inside
// the range, the slope dz/dx and its logarithm. Each marks in bad the lanes
// it leaves to the scalar function.
template <class I, class Family>
struct lane_family;

template <class I>
struct lane_family<I, struct sl_tag> {
  using L = lanes<I>;
  using vd = typename I::vd;
  using vm = typename I::vm;
  static vd z(const lane_curve& c, vd x, vm& bad) {
    const vd u = c.lambda * (x - c.xi);
    bad |= ~(u >= 2.2250738585072014e-308) | ~L::finite(u);
    const vd z = c.lambda * (c.gamma + c.delta * I::log(u));
    bad |= L::far_tail(z);
    return z;
  }
  static vd x(const lane_curve& c, vd z, vm& bad) {
    const vd t = (c.lambda * z - c.gamma) / c.delta;
    const vd x = c.xi + c.lambda * I::exp(t);
    bad |=
        ~(L::abs(t) <= 700.0) | ~(c.lambda * (x - c.xi) > 0.0) | ~L::finite(x);
    return x;
  }
  static vd slope(const lane_curve& c, vd x) {
    return c.delta / L::abs(x - c.xi);
  }
  static vd log_slope(const lane_curve& c, vd x) {
    return c.log_delta - I::log(L::abs(x - c.xi));
  }
};

template <class I>
struct lane_family<I, struct su_tag> {
  using L = lanes<I>;
  using vd = typename I::vd;
  using vm = typename I::vm;
  static vd z(const lane_curve& c, vd x, vm& bad) {
    const vd u = (x - c.xi) / c.lambda;
    // u^2 overflows beyond sqrt(DBL_MAX); subnormal u lose digits.
    bad |= ~(L::abs(u) <= 1e150) | (L::abs(u) < 1e-290);
    const vd z = c.gamma + c.delta * asinh(u);
    bad |= L::far_tail(z);
    return z;
  }
  // asinh u = ln(|u| + sqrt(1 + u^2)) as log1p(|u| + u^2 / (1 + sqrt(1 +
  // u^2))), which keeps the digits of small u, with the sign of u: within
  // 2 ulp, at about half the cost of the vector library's asinh.
  static vd asinh(vd u) {
    const vd a = L::abs(u), s = I::sqrt(1.0 + a * a);
    const vd r = I::log1p(a + a * a / (1.0 + s));
    return u < 0.0 ? -r : r;
  }
  static vd x(const lane_curve& c, vd z, vm& bad) {
    const vd t = (z - c.gamma) / c.delta;
    const vd x = c.xi + c.lambda * I::sinh(t);
    bad |= ~(L::abs(t) <= 709.0) | ~L::finite(x);
    return x;
  }
  static vd slope(const lane_curve& c, vd x) {
    return c.delta / I::hypot(x - c.xi, L::splat(c.lambda));
  }
  static vd log_slope(const lane_curve& c, vd x) {
    return c.log_delta - I::log(I::hypot(x - c.xi, L::splat(c.lambda)));
  }
};

template <class I>
struct lane_family<I, struct sb_tag> {
  using L = lanes<I>;
  using vd = typename I::vd;
  using vm = typename I::vm;
  static vd below_upper(const lane_curve& c, vd x) { return (c.hi - x) + c.lo; }
  static vd z(const lane_curve& c, vd x, vm& bad) {
    const vd a = x - c.xi, b = below_upper(c, x);
    const vd r = a / b;
    bad |= ~(a > 0.0) | ~(b > 0.0) | ~(r >= 2.2250738585072014e-308) |
           ~L::finite(r);
    const vd z = c.gamma + c.delta * I::log(r);
    bad |= L::far_tail(z);
    return z;
  }
  static vd x(const lane_curve& c, vd z, vm& bad) {
    const vd t = (z - c.gamma) / c.delta;
    const vd e = I::exp(-L::abs(t));
    const vd part = c.lambda * (e / (1.0 + e));
    const vd x = t > 0.0 ? c.hi + (c.lo - part) : c.xi + part;
    bad |= ~(L::abs(t) <= 700.0) | ~(x > c.xi) | ~(x < c.hi);
    return x;
  }
  static vd slope(const lane_curve& c, vd x) {
    return c.delta * (c.lambda / below_upper(c, x)) / (x - c.xi);
  }
  static vd log_slope(const lane_curve& c, vd x) {
    return c.log_delta_lambda - I::log(x - c.xi) - I::log(below_upper(c, x));
  }
};

template <class I>
struct lane_family<I, struct normal_tag> {
  using L = lanes<I>;
  using vd = typename I::vd;
  using vm = typename I::vm;
  static vd z(const lane_curve& c, vd x, vm& bad) {
    bad |= ~L::finite(x);
    return c.gamma + c.delta * (x - c.xi);
  }
  static vd x(const lane_curve& c, vd z, vm& bad) {
    const vd x = c.xi + (z - c.gamma) / c.delta;
    bad |= ~L::finite(x);
    return x;
  }
  static vd slope(const lane_curve& c, vd) { return L::splat(c.delta); }
  static vd log_slope(const lane_curve& c, vd) { return L::splat(c.log_delta); }
};

// The array functions over lanes.
template <class I, class F>
struct lane_functions {
  using L = lanes<I>;
  using N = lane_normal<I>;
  using vd = typename I::vd;
  using vm = typename I::vm;

  static vd cdf(const lane_curve& c, vd x, vm& bad) {
    return N::cdf(F::z(c, x, bad), bad);
  }
  static vd sf(const lane_curve& c, vd x, vm& bad) {
    return N::cdf(-F::z(c, x, bad), bad);
  }
  static vd ppf(const lane_curve& c, vd p, vm& bad) {
    return F::x(c, N::quantile(p, bad), bad);
  }
  static vd isf(const lane_curve& c, vd q, vm& bad) {
    return F::x(c, -N::quantile(q, bad), bad);
  }
  // phi(z) dz/dx where the product is a normal double; the scalar function
  // takes it in logarithms elsewhere.
  static vd pdf(const lane_curve& c, vd x, vm& bad) {
    const vd z = F::z(c, x, bad);
    const vd phi = N::pdf(z), slope = F::slope(c, x);
    const vd density = phi * slope;
    bad |= ~L::finite(z) | ~(phi >= 2.2250738585072014e-308) |
           ~(slope < L::inf_value()) | ~(density >= 2.2250738585072014e-308);
    return density;
  }
  static vd logpdf(const lane_curve& c, vd x, vm& bad) {
    const vd z = F::z(c, x, bad);
    bad |= ~L::finite(z);
    return N::logpdf(z) + F::log_slope(c, x);
  }
  static vd normal_score(const lane_curve& c, vd x, vm& bad) {
    return F::z(c, x, bad);
  }
  static vd from_normal(const lane_curve& c, vd z, vm& bad) {
    bad |= ~L::finite(z);
    return F::x(c, z, bad);
  }
  static vd sample_uniform(const lane_curve& c, vd u, vm& bad) {
    bad |= ~(u > 0.0) | ~(u < 1.0);
    return F::x(c, N::quantile(u, bad), bad);
  }
};

// out[i] = f(in[i]) over whole vectors; the last, partial vector is padded
// with its first value. Lanes marked bad are recomputed by the scalar
// function from the input kept aside (in and out may be one array).
template <class I, class F,
          typename I::vd (*f)(const lane_curve&, typename I::vd,
                              typename I::vm&)>
void run(const lane_curve& c, const double* in, double* out, std::size_t n,
         scalar_function fallback) {
  using vd = typename I::vd;
  using vm = typename I::vm;
  constexpr int width = I::width;
  // Whole vectors by one unaligned load (measured: 0.6 to 0.7 of the time
  // of loading lane by lane).
  std::size_t i = 0;
  for (; i + width <= n; i += width) {
    vd v;
    __builtin_memcpy(&v, in + i, sizeof v);
    vm bad = {};
    const vd r = f(c, v, bad);
    for (int k = 0; k < width; ++k) {
      out[i + k] = bad[k] ? fallback(c.curve, v[k]) : r[k];
    }
  }
  for (; i < n; i += width) {
    const std::size_t left = n - i;
    const int m = left < std::size_t(width) ? int(left) : width;
    vd v;
    for (int k = 0; k < width; ++k) v[k] = in[i + (k < m ? k : 0)];
    vm bad = {};
    const vd r = f(c, v, bad);
    for (int k = 0; k < m; ++k) {
      out[i + k] = bad[k] ? fallback(c.curve, v[k]) : r[k];
    }
  }
}

template <class I>
constexpr table make_table(const char* name) {
  using S = lane_family<I, sl_tag>;
  using U = lane_family<I, su_tag>;
  using B = lane_family<I, sb_tag>;
  using G = lane_family<I, normal_tag>;
#define KORVATH_LANE_ROW(fn)                  \
  {                                           \
    run<I, S, &lane_functions<I, S>::fn>,     \
        run<I, U, &lane_functions<I, U>::fn>, \
        run<I, B, &lane_functions<I, B>::fn>, \
        run<I, G, &lane_functions<I, G>::fn>  \
  }
  return table{
      name,
      {KORVATH_LANE_ROW(cdf), KORVATH_LANE_ROW(sf), KORVATH_LANE_ROW(ppf),
       KORVATH_LANE_ROW(isf), KORVATH_LANE_ROW(pdf), KORVATH_LANE_ROW(logpdf),
       KORVATH_LANE_ROW(normal_score), KORVATH_LANE_ROW(from_normal),
       KORVATH_LANE_ROW(sample_uniform)}};
#undef KORVATH_LANE_ROW
}
