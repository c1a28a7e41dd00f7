// SPDX-License-Identifier: MIT
// Reading one column of numbers from a CSV, semicolon-, tab- or
// blank-separated file.
#include "read_data.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "format.hpp"

namespace korvath::cli {
namespace {

std::string quoted(const std::string& path) {
  return path == "-" ? "standard input" : "'" + printable(path) + "'";
}

// The whole stream, read in blocks (its size is not asked for: a pipe or a
// device has none, and a directory reports a meaningless one). Reading stops
// after the first NUL byte, which no text file holds: the line that holds it
// is reported, and an endless stream of them (/dev/zero) ends at once.
bool slurp(const std::string& path, std::string* text, std::string* error) {
  const bool is_stdin = path == "-";
  const int fd = is_stdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    *error = "cannot read " + quoted(path) + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    if (!is_stdin) close(fd);
    *error = quoted(path) + " is a directory, not a file of numbers";
    return false;
  }
  bool ok = true;
  try {
    // A regular file's size, as a hint only: the stream is read to its end
    // whatever it holds.
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
      text->reserve(static_cast<std::size_t>(
          std::min<off_t>(st.st_size, off_t{1} << 30)));
    }
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        *error = "cannot read " + quoted(path) + ": " + std::strerror(errno);
        ok = false;
        break;
      }
      if (got == 0) break;
      const auto size = static_cast<std::size_t>(got);
      const void* nul = std::memchr(buffer, '\0', size);
      if (nul != nullptr) {
        text->append(buffer, static_cast<const char*>(nul) - buffer + 1);
        break;
      }
      text->append(buffer, size);
    }
  } catch (const std::bad_alloc&) {
    *error = "not enough memory to read " + quoted(path) + " (" +
             std::to_string(text->size()) + " bytes read)";
    ok = false;
  }
  if (!is_stdin) close(fd);
  return ok;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// One field, its surrounding quotes taken off ("" inside them is a quote).
void unquote(std::string_view f, std::string* out) {
  out->clear();
  if (f.size() >= 2 && f.front() == '"' && f.back() == '"') {
    f = f.substr(1, f.size() - 2);
    for (std::size_t i = 0; i < f.size(); ++i) {
      out->push_back(f[i]);
      if (f[i] == '"' && i + 1 < f.size() && f[i + 1] == '"') ++i;
    }
    return;
  }
  out->assign(f);
}

// The fields of one line: separated by delimiter (a quoted field may hold
// it), or with ' ' by runs of blanks.
void split(std::string_view line, char delimiter,
           std::vector<std::string>* fields) {
  std::size_t count = 0;
  const auto push = [&](std::string_view f) {
    if (count == fields->size()) fields->emplace_back();
    unquote(trim(f), &(*fields)[count++]);
  };
  std::size_t i = 0;
  if (delimiter == ' ') {
    while (i < line.size()) {
      while (i < line.size() && blank(line[i])) ++i;
      if (i >= line.size()) break;
      std::size_t j = i;
      while (j < line.size() && !blank(line[j])) ++j;
      push(line.substr(i, j - i));
      i = j;
    }
  } else {
    for (;;) {
      std::size_t j = i;
      while (j < line.size() && blank(line[j])) ++j;
      if (j < line.size() && line[j] == '"') {
        // To the closing quote (a doubled one is inside the field).
        ++j;
        while (j < line.size()) {
          if (line[j] == '"') {
            if (j + 1 < line.size() && line[j + 1] == '"') {
              j += 2;
              continue;
            }
            break;
          }
          ++j;
        }
      }
      const std::size_t end = line.find(delimiter, j);
      push(line.substr(i, end == std::string_view::npos ? end : end - i));
      if (end == std::string_view::npos) break;
      i = end + 1;
    }
  }
  fields->resize(count);
}

}  // namespace

parsed parse_number(std::string_view s, double* v) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return parsed::not_number;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
  if (r.ptr != s.data() + s.size()) return parsed::not_number;
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the largest double, or so small that it rounds to zero.
    const std::string text(s);
    return std::fabs(std::strtod(text.c_str(), nullptr)) == HUGE_VAL
               ? parsed::too_large
               : parsed::too_small;
  }
  if (r.ec != std::errc()) return parsed::not_number;
  return parsed::number;
}

bool read_option(std::string_view a, bool joined,
                 const std::function<bool(std::string*)>& value,
                 ReadOptions* options, std::string* error) {
  error->clear();
  std::string v;
  if (a == "--column" || (a == "-c" && !joined)) {
    if (!value(&v)) {
      *error = "--column needs a number or a name";
      return true;
    }
    double number;
    if (parse_number(v, &number) == parsed::number) {
      if (!(number >= 1) || number != std::floor(number) || number > 1e6) {
        *error = "--column " + printable(v) + ": columns are numbered from 1";
        return true;
      }
      options->column.number = static_cast<int>(number);
      options->column.name.clear();
    } else {
      if (v.empty()) {
        *error = "--column needs a name";
        return true;
      }
      options->column.name = v;
    }
    options->column.given = true;
  } else if (a == "--delimiter") {
    if (!value(&v)) {
      *error = "--delimiter needs ',', ';', tab or space";
    } else if (v == "," || v == ";") {
      options->delimiter = v[0];
    } else if (v == "tab" || v == "\t" || v == "\\t") {
      options->delimiter = '\t';
    } else if (v == "space" || v == " ") {
      options->delimiter = ' ';
    } else {
      *error =
          "--delimiter '" + printable(v) + "': expected ',', ';', tab or space";
    }
  } else if (a == "--decimal") {
    if (!value(&v) || (v != "." && v != ",")) {
      *error = "--decimal needs '.' or ','";
    } else {
      options->decimal = v[0];
    }
  } else if (a == "--skip-missing" && !joined) {
    options->skip_missing = true;
  } else {
    return false;
  }
  return true;
}

namespace {

// A number written with a decimal comma: the comma read as a point, and a
// point (a thousands separator?) not accepted.
parsed parse_comma(std::string_view s, double* v) {
  if (s.find('.') != std::string_view::npos) return parsed::not_number;
  std::string t(s);
  for (char& c : t) {
    if (c == ',') c = '.';
  }
  return parse_number(t, v);
}

bool is_missing(std::string_view f) {
  const auto is = [&](std::string_view word) {
    if (f.size() != word.size()) return false;
    for (std::size_t i = 0; i < f.size(); ++i) {
      char c = f[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  return f.empty() || is("na") || is("n/a") || is("nan");
}

// Whether a field reads as a number with either decimal mark (where commas
// do not separate the fields).
bool numeric(std::string_view f, char delimiter) {
  double v;
  return parse_number(f, &v) != parsed::not_number ||
         (delimiter != ',' && parse_comma(f, &v) != parsed::not_number);
}

std::string delimiter_name(char d) {
  return d == ','    ? "commas"
         : d == ';'  ? "semicolons"
         : d == '\t' ? "tabs"
                     : "blanks";
}

// The lines of the text: ending in LF, CRLF or CR. The text ends at its
// first NUL byte, if it has one (see slurp()); holds_nul() says whether the
// line just read holds it.
class Lines {
 public:
  explicit Lines(std::string_view text)
      : text_(text),
        nul_(!text.empty() && text.back() == '\0'),
        cr_(std::memchr(text.data(), '\r', text.size()) != nullptr) {}
  bool next(std::string_view* line) {
    if (pos_ >= text_.size()) return false;
    const char* start = text_.data() + pos_;
    const std::size_t rest = text_.size() - pos_;
    const void* lf = std::memchr(start, '\n', rest);
    std::size_t end =
        lf != nullptr ? static_cast<const char*>(lf) - start : rest;
    std::size_t skip = 1;
    // (A text without CR, most of them, is not searched for one a line.)
    const void* cr = cr_ ? std::memchr(start, '\r', end) : nullptr;
    if (cr != nullptr) {
      const std::size_t at = static_cast<const char*>(cr) - start;
      skip = at + 1 == end && lf != nullptr ? 2 : 1;  // CRLF, or a CR alone
      end = at;
    }
    *line = std::string_view(start, end);
    pos_ += end + skip;
    ++number_;
    return true;
  }
  std::size_t number() const { return number_; }
  bool holds_nul() const { return nul_ && pos_ >= text_.size(); }

 private:
  std::string_view text_;
  bool nul_, cr_;
  std::size_t pos_ = 0, number_ = 0;
};

// The number of LFs in text (memchr from one to the next: a loop over the
// bytes would be the slowest part of reading a file of short lines).
std::size_t line_ends(std::string_view text) {
  std::size_t count = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (lf == nullptr) break;
    ++count;
    p = static_cast<const char*>(lf) + 1;
  }
  return count;
}

// Whether a trimmed line is one field as it stands: no separator, blank or
// quote in it (one pass over its bytes).
bool plain_field(std::string_view t, char separator) {
  for (const char c : t) {
    if (c == separator || c == ' ' || c == '"') return false;
  }
  return true;
}

// A line the reader skips: blank, or a comment.
bool skipped(std::string_view line) {
  const std::string_view t = trim(line);
  return t.empty() || t.front() == '#';
}

}  // namespace

ReadFault read_column(const std::string& path, const ReadOptions& options,
                      DataColumn* out, std::string* error) {
  std::string text;
  if (!slurp(path, &text, error)) return ReadFault::data;
  const std::string shown = path == "-" ? "standard input" : printable(path);
  const auto line_error = [&](std::size_t line, const std::string& what) {
    *error = shown + ", line " + std::to_string(line) + ": " + what;
    return ReadFault::data;
  };
  std::string_view all(text);
  if (all.substr(0, 3) == "\xef\xbb\xbf") all.remove_prefix(3);
  if (all.substr(0, 2) == "\xff\xfe" || all.substr(0, 2) == "\xfe\xff") {
    *error = shown +
             " is UTF-16 text; korvath reads ASCII or UTF-8 (save it as "
             "UTF-8)";
    return ReadFault::data;
  }

  // The first line that is neither blank nor a comment decides the
  // delimiter and may be the header.
  std::vector<std::string> fields;
  Lines lines(all);
  std::string_view line;
  bool found = false;
  while (lines.next(&line)) {
    if (lines.holds_nul()) {
      return line_error(lines.number(),
                        "the line holds a NUL byte (is this a text file?)");
    }
    if (!skipped(line)) {
      found = true;
      break;
    }
  }
  if (!found) {
    *error = shown + " holds no values" +
             (all.empty() ? std::string(": it is empty")
                          : ": only blank lines and comments");
    return ReadFault::data;
  }
  char delimiter = options.delimiter;
  if (delimiter == 0) {
    delimiter =
        line.find('\t') != std::string_view::npos  ? '\t'
        : line.find(';') != std::string_view::npos ? ';'
        : line.find(',') != std::string_view::npos && options.decimal != ','
            ? ','
            : ' ';
  }
  char decimal = options.decimal;
  if (delimiter == ',') decimal = '.';
  out->delimiter = delimiter;

  split(line, delimiter, &fields);
  const Column& column = options.column;
  int index = column.name.empty() ? column.number - 1 : -1;
  bool header;
  if (!column.name.empty()) {
    header = true;
  } else if (column.given || fields.size() <= 1) {
    header = index < static_cast<int>(fields.size()) &&
             !is_missing(fields[index]) && !numeric(fields[index], delimiter);
  } else {
    header = false;
    for (const std::string& f : fields) {
      header = header || (!is_missing(f) && !numeric(f, delimiter));
    }
  }
  std::vector<std::string> names;
  if (header) names = fields;
  const std::size_t first_columns = fields.size();
  const auto column_list = [&](const std::vector<bool>* numbers) {
    std::string list;
    const std::size_t shown_columns = std::min<std::size_t>(first_columns, 20);
    for (std::size_t i = 0; i < shown_columns; ++i) {
      list += (i ? ", " : "") + std::to_string(i + 1);
      if (header) list += " '" + printable(names[i]) + "'";
      if (numbers != nullptr && (*numbers)[i]) list += " (numbers)";
    }
    if (shown_columns < first_columns) {
      list += ", ... (" + std::to_string(first_columns) + " in all)";
    }
    return list;
  };

  if (!column.name.empty()) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] != column.name) continue;
      if (index >= 0) {
        *error = "--column " + printable(column.name) + ": " + shown +
                 " has two columns of that name (" + std::to_string(index + 1) +
                 " and " + std::to_string(i + 1) + "); choose one by number";
        return ReadFault::usage;
      }
      index = static_cast<int>(i);
    }
    if (index < 0) {
      *error =
          "--column " + printable(column.name) + ": " + shown +
          " has no column of that name (its columns: " + column_list(nullptr) +
          ")";
      return ReadFault::usage;
    }
  }
  out->number = index + 1;
  out->label = header && index < static_cast<int>(names.size())
                   ? printable(names[index])
                   : "column " + std::to_string(index + 1);

  // Without a chosen column, a file of several columns is fitted by its
  // first only when that is the one column of numbers.
  if (!column.given && first_columns > 1) {
    std::vector<bool> numbers(first_columns, true), any(first_columns, false);
    Lines scan = lines;
    std::string_view l;
    if (!header) scan = Lines(all);
    while (scan.next(&l)) {
      if (scan.holds_nul()) break;
      if (skipped(l)) continue;
      split(l, delimiter, &fields);
      for (std::size_t i = 0; i < first_columns; ++i) {
        if (i >= fields.size()) {
          numbers[i] = false;
        } else if (!is_missing(fields[i])) {
          const bool is_number = numeric(fields[i], delimiter);
          numbers[i] = numbers[i] && is_number;
          any[i] = any[i] || is_number;
        }
      }
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < first_columns; ++i) {
      numbers[i] = numbers[i] && any[i];
      count += numbers[i];
    }
    if (!(numbers[0] && count == 1)) {
      *error = shown + " has " + std::to_string(first_columns) + " columns (" +
               column_list(&numbers) + "): " +
               (count == 0   ? "none holds only numbers; "
                : numbers[0] ? std::to_string(count) + " hold numbers; "
                             : "the first does not hold numbers; ") +
               "choose one with --column NAME or --column N";
      return ReadFault::usage;
    }
  }

  // The values. decided: the line whose value fixed the decimal mark.
  std::size_t decided = options.decimal != 0 || delimiter == ',' ? 0 : 1;
  std::size_t decided_line = 0;
  if (!header) lines = Lines(all);
  bool any_line = false;
  std::size_t data_columns = 0, data_line = 0;
  try {
    // At most one value a line: room for them at once, without the copies
    // of a growing vector.
    out->values.reserve(line_ends(all) + 1);
    while (lines.next(&line)) {
      const std::size_t n = lines.number();
      if (lines.holds_nul()) {
        return line_error(n,
                          "the line holds a NUL byte (is this a text file?)");
      }
      if (skipped(line)) continue;
      any_line = true;
      // A line of one field without quotes, in a file of one column (most
      // files of values), is that field: no splitting into copies.
      std::string_view f;
      const std::string_view t = trim(line);
      // The commonest line of all, a number with a decimal point (or none)
      // that from_chars takes whole: it holds no separator, blank or quote,
      // and its value is read once.
      if (data_columns == 1 && index == 0 && decimal != ',' && !t.empty()) {
        double v;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        if (r.ptr == t.data() + t.size() && r.ec == std::errc() &&
            std::isfinite(v)) {
          if (decided == 1 && t.find('.') != std::string_view::npos) {
            decimal = '.';
            decided = 2;
            decided_line = n;
          }
          out->values.push_back(v);
          continue;
        }
      }
      if (data_columns == 1 && index == 0 &&
          plain_field(t, delimiter == ' ' ? '\t' : delimiter)) {
        f = t;
      } else {
        split(line, delimiter, &fields);
        if (index >= static_cast<int>(fields.size())) {
          return line_error(n, std::to_string(fields.size()) + " field" +
                                   (fields.size() == 1 ? "" : "s") +
                                   " (separated by " +
                                   delimiter_name(delimiter) + "), no column " +
                                   std::to_string(index + 1));
        }
        // A line of more or fewer fields than the first line of values is no
        // row of the table (a thousands separator, an inline comment, a stray
        // value): reading one of its fields would take a wrong number for a
        // right one. (A header may differ: a name with blanks in it.)
        if (data_columns == 0) {
          data_columns = fields.size();
          data_line = n;
        } else if (fields.size() != data_columns) {
          return line_error(
              n, std::to_string(fields.size()) + " field" +
                     (fields.size() == 1 ? "" : "s") + " (separated by " +
                     delimiter_name(delimiter) + "), where line " +
                     std::to_string(data_line) + " has " +
                     std::to_string(data_columns));
        }
        f = fields[index];
      }
      if (is_missing(f)) {
        if (options.skip_missing) {
          ++out->missing;
          continue;
        }
        return line_error(
            n, (f.empty() ? "column " + std::to_string(index + 1) + " is empty"
                          : "'" + printable(f) + "'") +
                   ": a missing value (--skip-missing skips them)");
      }
      // The decimal mark, from the first value that shows one.
      if (decided == 1 && f.find_first_of(".,") != std::string::npos) {
        double v;
        decimal = f.find(',') != std::string::npos &&
                          parse_comma(f, &v) != parsed::not_number
                      ? ','
                      : '.';
        decided = 2;
        decided_line = n;
      }
      const char mark = decimal == ',' ? ',' : '.';
      double v;
      const parsed p = mark == ',' ? parse_comma(f, &v) : parse_number(f, &v);
      if (p == parsed::not_number) {
        double other;
        const bool other_mark =
            mark == ',' ? parse_number(f, &other) != parsed::not_number
                        : delimiter != ',' &&
                              parse_comma(f, &other) != parsed::not_number;
        std::string why = "'" + printable(f) + "' is not a number";
        if (other_mark) {
          why += mark == ',' ? " with a decimal comma" : "";
          why += decided_line > 0
                     ? " (line " + std::to_string(decided_line) + " has a " +
                           (mark == ',' ? "decimal comma" : "decimal point") +
                           "; --decimal chooses)"
                     : " (--decimal " + std::string(1, mark) + ")";
        }
        return line_error(n, why);
      }
      if (p == parsed::too_large) {
        return line_error(
            n, printable(f) + " is beyond the range of double precision");
      }
      if (p == parsed::too_small) {
        return line_error(
            n, printable(f) +
                   " is so small that double precision rounds it to zero");
      }
      if (!std::isfinite(v)) {
        return line_error(n, printable(f) + " is not a finite number");
      }
      out->values.push_back(v);
    }
  } catch (const std::bad_alloc&) {
    *error = "not enough memory for the values of " + shown + " (" +
             std::to_string(out->values.size()) + " read)";
    return ReadFault::data;
  }
  out->decimal = decimal == ',' ? ',' : '.';
  if (out->values.empty()) {
    *error = shown + ", " + out->label + ": no values" +
             (out->missing > 0
                  ? ": all " + std::to_string(out->missing) + " are missing"
              : any_line ? ""
                         : ": only a header line");
    return ReadFault::data;
  }
  return ReadFault::none;
}

}  // namespace korvath::cli
