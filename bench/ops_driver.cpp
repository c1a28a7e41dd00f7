// SPDX-License-Identifier: MIT
// Runs the work of one case of cases.hpp once, for count_ops.py, which counts
// the operations the library executes meanwhile:
//   ops_driver --list     the names of the cases and their calls per run
//   ops_driver NAME       one run of the case NAME
// The run is the one call of run_counted: count_ops.py counts only inside it,
// not the setting up of the cases (which calls the library too).
#include <cstdio>
#include <cstring>

#include "cases.hpp"

extern "C" __attribute__((noinline)) void run_counted(const cases::work& w) {
  w.run();
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s --list | NAME\n", argv[0]);
    return 2;
  }
  for (const cases::work& w : cases::all_work()) {
    if (std::strcmp(argv[1], "--list") == 0) {
      std::printf("%s %d\n", w.name.c_str(), w.calls);
    } else if (w.name == argv[1]) {
      run_counted(w);
      return 0;
    }
  }
  if (std::strcmp(argv[1], "--list") == 0) return 0;
  std::fprintf(stderr, "no case %s\n", argv[1]);
  return 1;
}
