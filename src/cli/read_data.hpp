// Reading one column of numbers from a CSV, semicolon-, tab- or
// blank-separated file.
#pragma once

#include <cstddef>
#include <string>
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
