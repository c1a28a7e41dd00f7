// SPDX-License-Identifier: MIT
// korvath capability: process capability of a column of measurements
// against specification limits, through a Johnson curve.
#pragma once

namespace korvath::cli {

// The help text of the command (usage, what it prints, its options), for
// 'korvath help capability'; the exit codes are the command's own list.
extern const char* const capability_help;

// Runs 'korvath capability' on its arguments (those after the word
// "capability"); returns the exit code.
int run_capability(int argc, char** argv);

}  // namespace korvath::cli
