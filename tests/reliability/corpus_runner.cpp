// SPDX-License-Identifier: MIT
// Prints every call of the fixed corpus with the bit patterns of all it
// writes, one line per call; determinism.sh compares the output of builds
// made with different compilers and optimisation levels.
#include <cstdio>

#include "corpus.hpp"

int main() {
  for (const korvath_corpus::Call& c : korvath_corpus::corpus()) {
    korvath_corpus::print(stdout, c, korvath_corpus::run(c));
  }
  return 0;
}
