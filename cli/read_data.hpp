// SPDX-License-Identifier: MIT
// Reading one column of numbers from a CSV, semicolon-, tab- or
// blank-separated file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvath::cli {

// Which column: by number (from 1) or, when name is not empty, by the name
// in the header row. given: chosen by the user (else column 1, if it is the
// only one of numbers).
struct Column {
  int number = 1;
  std::string name;
  bool given = false;
};

struct ReadOptions {
  Column column;
  char delimiter = 0;  // ',', ';', '\t' or ' ' (blanks); 0: from the file
  char decimal = 0;    // '.' or ','; 0: from the file
  bool skip_missing = false;
};

struct DataColumn {
  std::vector<double> values;
  std::string label;  // the header's name of the column, or "column N",
                      // printable (format.hpp)
  int number = 1;     // the column's number, from 1
  char delimiter = ',';
  char decimal = '.';
  std::size_t missing = 0;  // missing values skipped
};

// How reading failed.
enum class ReadFault {
  none,
  usage,  // the caller's choice of column
  data,   // the file cannot be read or holds what is not a number
};

// A whole text as a double: the number, not one, or beyond the double range
// (its magnitude too large, or so small that it rounds to zero). A leading
// '+' is allowed.
enum class parsed { number, not_number, too_large, too_small };
parsed parse_number(std::string_view s, double* v);

// The options that choose how a file is read, shared by the commands that
// read one: --column N|NAME (-c), --delimiter D, --decimal M and
// --skip-missing. a is the option's name (joined: it came as --name=value);
// value(&v) takes its value. Returns false when a is none of them; else
// true, with *error empty or the complaint about a malformed value.
bool read_option(std::string_view a, bool joined,
                 const std::function<bool(std::string*)>& value,
                 ReadOptions* options, std::string* error);

// Reads the column from path ("-" for standard input), which may be any
// stream (a pipe, a FIFO) but not a directory. A leading UTF-8 byte order
// mark is skipped; lines end in LF, CRLF or CR; blank lines and lines
// starting with '#' are skipped. Unless options.delimiter says otherwise,
// the first line decides how fields are separated: by tabs if it has one,
// else by semicolons, else by commas, else by blanks. Fields may be quoted
// ("" is a quote inside one). Decimal commas are read where the fields are
// not separated by commas (or with options.decimal ','); a file must not
// mix them with decimal points. A first line whose field (without a chosen
// column, any field) is not a number is the header. A missing value (an
// empty field, NA, N/A or NaN in any case) is an error naming its line
// unless options.skip_missing; each other value must be a finite double
// (one beyond the largest double, or so small that it rounds to zero, is
// named as such). On failure returns the fault with the reason, naming the
// line, in error.
ReadFault read_column(const std::string& path, const ReadOptions& options,
                      DataColumn* out, std::string* error);

}  // namespace korvath::cli
