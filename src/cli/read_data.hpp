// Reading one column of numbers from a CSV or whitespace-separated file.
#pragma once

#include <string>
#include <vector>

namespace korvath::cli {

// Which column: by number (from 1) or, when name is not empty, by the name
// in the header row.
struct Column {
  int number = 1;
  std::string name;
};

struct DataColumn {
  std::vector<double> values;
  std::string label;  // the header's name of the column, or "column N"
  int number = 1;     // the column's number, from 1
};

// Reads the column from path ("-" for standard input). Fields are separated
// by commas when the first data line has one, else by blanks and tabs;
// fields may be quoted; blank lines and lines starting with '#' are skipped;
// a first line whose field is not a number is the header. Each value must be
// a finite double (one beyond the largest double, or so small that it rounds
// to zero, is named as such). On failure returns false with the reason (naming the line) in error;
// usage is set when the fault is the caller's choice of column.
bool read_column(const std::string& path, const Column& column, DataColumn* out,
                 std::string* error, bool* usage);

}  // namespace korvath::cli
