// Numbers as the command prints them: %g with the given digits, never "-0".
#pragma once

#include <cstdio>
#include <string>

namespace korvath::cli {

inline std::string num(double v, int digits = 6) {
  // -0.0 + 0.0 is +0.0: a negative zero prints as 0.
  v = v + 0.0;
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  return text;
}

}  // namespace korvath::cli
