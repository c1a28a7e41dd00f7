// korvath-demo: fits a Johnson curve to four moments given on the command
// line and prints the curve and a table of its percentage points.
//
//   korvath-demo [MEAN SD SKEWNESS KURTOSIS]
//
// Without arguments it fits a worked example: a process with mean 10.2,
// standard deviation 0.8, skewness 0.6 and kurtosis 3.9.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "korvath.hpp"

namespace {

bool parse(const char* text, float* out) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno == ERANGE) return false;
  *out = static_cast<float>(v);
  return true;
}

int usage(const char* name) {
  std::fprintf(stderr,
               "usage: %s [MEAN SD SKEWNESS KURTOSIS]\n"
               "  SKEWNESS is the signed square root of beta1, KURTOSIS is "
               "beta2 (3 for the normal);\n"
               "  a negative KURTOSIS fits from the first three moments.\n",
               name);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  float m[4] = {10.2f, 0.8f, 0.6f, 3.9f};
  if (argc != 1 && argc != 5) return usage(argv[0]);
  for (int i = 1; i < argc; ++i) {
    if (!parse(argv[i], &m[i - 1])) return usage(argv[0]);
  }

  std::printf("moments: mean %g, sd %g, skewness %g, kurtosis %g\n", m[0], m[1],
              m[2], m[3]);
  const korvath::FitResult r = m[3] < 0 ? korvath::fit(m[0], m[1], m[2])
                                        : korvath::fit(m[0], m[1], m[2], m[3]);
  std::printf("fault:   %s\n", r.message.empty()
                                   ? korvath::to_string(r.fault).data()
                                   : r.message.c_str());
  if (!r.has_curve()) return 1;

  const korvath::Curve& c = r.curve;
  const std::string_view family = korvath::to_string(c.type());
  std::printf("curve:   %.*s\n", static_cast<int>(family.size()),
              family.data());
  std::printf("         gamma %.6g, delta %.6g, lambda %.6g, xi %.6g\n\n",
              c.gamma(), c.delta(), c.lambda(), c.xi());

  // The percentage points a quality engineer reads: the 3-sigma tails
  // (0.135 % and 99.865 %), the usual tolerance points and the quartiles.
  const double percent[] = {0.135, 1, 5, 25, 50, 75, 95, 99, 99.865};
  std::printf(
      "percentage points of the curve, beside those of the normal "
      "curve with the same mean and sd:\n");
  std::printf("%10s %14s %14s\n", "percent", "curve", "normal");
  for (double p : percent) {
    const double z = korvath::normal_quantile(p / 100);
    std::printf("%9.3f%% %14.6g %14.6g\n", p, c.quantile(p / 100),
                m[0] + m[1] * z);
  }
  return 0;
}
