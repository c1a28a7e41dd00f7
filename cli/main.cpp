// SPDX-License-Identifier: MIT
// korvath: Johnson curves from the command line.
//
//   korvath fit MEAN SD SKEW [KURT] [--core] [--digits N]     (fit.cpp)
//   korvath data FILE [--column N|NAME]                        (data.cpp)
//                [--method moments|percentiles|mle|auto] [--family F]
//                [--bounds LO,HI] [--threshold T] [--criterion aic|bic]
//                [--bootstrap N [--seed S]] [--delimiter D] [--decimal M]
//                [--skip-missing] [--core] [--digits N] [--plot OUT]
//   korvath capability FILE --lsl L --usl U ...          (capability.cpp)
//
// Every number comes from the curve layer (korvath_curves.h and
// korvath_data.h); the command reads arguments and files, makes the calls and
// words the results. This file only chooses the subcommand.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "capability.hpp"
#include "command.hpp"
#include "format.hpp"

namespace korvath::cli {
namespace {

const char* const main_help =
    "usage: korvath COMMAND [ARGUMENTS]\n"
    "\n"
    "Johnson curves fitted by moments, percentiles or likelihood.\n"
    "\n"
    "commands:\n"
    "  fit MEAN SD SKEW [KURT] [--core] [--digits N]\n"
    "      the curve with four moments (or three), and its percentage points\n"
    "  data FILE [--column N|NAME] [--method moments|percentiles|mle|auto]\n"
    "       [--family F] [--bounds LO,HI] [--threshold T]\n"
    "       [--criterion aic|bic] [--bootstrap N [--seed S]]\n"
    "       [--delimiter D] [--decimal M] [--skip-missing] [--core]\n"
    "       [--digits N] [--plot OUT]\n"
    "      every fit of a column of numbers side by side and the chosen\n"
    "      curve beside the data, or the fit of one method\n"
    "  capability FILE --lsl L --usl U [--target T] [--criterion P]\n"
    "       [--curve normal|transform|auto|mle|moments|percentiles]\n"
    "       [--family F] [--bootstrap N [--seed S]]\n"
    "       [--table] [--plot OUT] [--column N|NAME] [--delimiter D]\n"
    "       [--decimal M] [--skip-missing] [--digits N]\n"
    "      process capability against specification limits, through the\n"
    "      Johnson transformation to normality or a fitted curve\n"
    "\n"
    "'korvath help COMMAND' or 'korvath COMMAND --help' describes a\n"
    "command; 'korvath --version' prints the version.\n\n";

}  // namespace
}  // namespace korvath::cli

namespace {

int run(int argc, char** argv) {
  using namespace korvath::cli;
  if (argc < 2) {
    std::fputs(main_help, stderr);
    return exit_usage;
  }
  const std::string_view command = argv[1];
  if (command == "--version") {
    std::printf("korvath %s\n", KORVATH_VERSION);
    return exit_ok;
  }
  if (command == "help" && argc >= 3) {
    // 'korvath help fit' is 'korvath fit --help'.
    const std::string_view topic = argv[2];
    char help[] = "--help";
    char* args[] = {help};
    if (topic == "fit") return command_fit(1, args);
    if (topic == "data") return command_data(1, args);
    if (topic == "capability") return run_capability(1, args);
    return usage_error("", "help: unknown command '" +
                               printable(std::string(topic)) +
                               "' (the commands are fit, data and capability)");
  }
  if (is_help(command) || command == "help") {
    std::fputs(main_help, stdout);
    std::fputs(exit_codes, stdout);
    return exit_ok;
  }
  if (command == "fit") return command_fit(argc - 2, argv + 2);
  if (command == "data") return command_data(argc - 2, argv + 2);
  if (command == "capability") return run_capability(argc - 2, argv + 2);
  return usage_error("", "unknown command '" + printable(std::string(command)) +
                             "' (the commands are fit, data and capability)");
}

}  // namespace

int main(int argc, char** argv) {
  // A write beyond the file size limit (ulimit -f) fails with EFBIG and is
  // reported, instead of killing the command with the picture half written.
  std::signal(SIGXFSZ, SIG_IGN);
  const char* what = argc >= 2 ? argv[1] : "";
  const std::string prefix =
      std::string("korvath") + (std::strcmp(what, "fit") == 0 ||
                                        std::strcmp(what, "data") == 0 ||
                                        std::strcmp(what, "capability") == 0
                                    ? std::string(" ") + what
                                    : "");
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: not enough memory\n", prefix.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", prefix.c_str(), e.what());
  }
  return korvath::cli::exit_data;
}
