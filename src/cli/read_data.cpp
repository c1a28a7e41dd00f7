// Reading one column of numbers from a CSV or whitespace-separated file.
#include "read_data.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace korvath::cli {
namespace {

// Reads everything into *text, from standard input if the path is "-". Standard input is not
// closed, as it was not opened here.
bool slurp(const std::string& path, std::string* text, std::string* error) {
  std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  // The size only serves to reserve memory once. Where seeking fails, as on a pipe, the step is
  // skipped, and the loop below finds the length by reading to the end.
  if (f != stdin && std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size > 0) text->reserve(static_cast<std::size_t>(size));
    std::rewind(f);
  }
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    text->append(buffer, got);
  }
  // The error state and errno are saved before the file is closed, since closing may change errno
  // and the message would name the wrong cause.
  const bool bad = std::ferror(f) != 0;
  const int saved = errno;
  if (f != stdin) std::fclose(f);
  if (bad) {
    *error = "cannot read '" + path + "': " + std::strerror(saved);
    return false;
  }
  return true;
}

// Returns a view into the same text without copying. The carriage return is stripped for files
// with CRLF line ends. Quotes go last and only one pair of them, so blanks inside the quotes stay.
std::string_view trim(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    s = s.substr(1, s.size() - 2);
  }
  return s;
}

// The fields of one line.
void split(std::string_view line, bool comma,
           std::vector<std::string_view>* fields) {
  fields->clear();
  // Here each comma separates, so "1,,3" gives three fields with an empty one in the middle, and a
  // trailing comma adds an empty last field.
  if (comma) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = line.find(',', start);
      // For the last field end is npos; the length is then huge and substr cuts it at the end of
      // the line.
      fields->push_back(trim(line.substr(start, end - start)));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    return;
  }
  // Here a run of blanks separates only once, so columns may be aligned with several spaces
  // without creating empty fields.
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() &&
           (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
      ++i;
    }
    if (i >= line.size()) break;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' &&
           line[j] != '\r') {
      ++j;
    }
    fields->push_back(trim(line.substr(i, j - i)));
    i = j;
  }
}

enum class parsed { number, not_number, too_large, too_small };

parsed parse_number(std::string_view s, double* v) {
  // from_chars does not accept a leading plus sign, so it is removed first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return parsed::not_number;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
  // The whole field must be used up, so "12kg" is not a number. An out-of-range number such as
  // 1e999 is still read to its end and passes on to the next test.
  if (r.ptr != s.data() + s.size()) return parsed::not_number;
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the largest double, or so small that it rounds to zero.
    const std::string text(s);
    // from_chars reports both cases alike, while strtod returns an infinity for 1e999 and a value
    // near zero for 1e-999. It needs a terminated string, hence the copy.
    return std::fabs(std::strtod(text.c_str(), nullptr)) == HUGE_VAL
               ? parsed::too_large
               : parsed::too_small;
  }
  if (r.ec != std::errc()) return parsed::not_number;
  return parsed::number;
}

std::string line_ref(std::size_t line) {
  return "line " + std::to_string(line);
}

}  // namespace

// Goes through the text once. The first line that is neither blank nor a comment settles the
// separator and whether there is a header; each later one must yield a finite number or reading
// stops. *usage is set only for an unknown column name. Values are appended, so those before a
// failing line remain in *out.
bool read_column(const std::string& path, const Column& column, DataColumn* out,
                 std::string* error, bool* usage) {
  *usage = false;
  std::string text;
  if (!slurp(path, &text, error)) return false;
  const std::string shown = path == "-" ? "standard input" : path;

  std::vector<std::string_view> fields;
  bool first = true, comma = false;
  // Columns count from 1 outside and from 0 here; a name stays at -1 until the header has been
  // searched.
  int index = column.name.empty() ? column.number - 1 : -1;
  out->number = column.number;
  out->label = "column " + std::to_string(column.number);
  std::size_t line_number = 0;
  const std::string_view all(text);
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t end = all.find('\n', pos);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;
    const std::string_view t = trim(line);
    // Skipped lines have already been counted, so the numbers in messages match those of an
    // editor.
    if (t.empty() || t.front() == '#') continue;
    if (first) comma = line.find(',') != std::string_view::npos;
    split(line, comma, &fields);
    if (first) {
      first = false;
      // A header: the column's field (or, by name, any field) is not a
      // number.
      double v;
      // A column given by name always takes the first line as header. By number, "x,y" is a header
      // but "1.5,2" is data and goes on to be read as the first value.
      bool header = !column.name.empty();
      if (!header) {
        header = index < static_cast<int>(fields.size()) &&
                 parse_number(fields[index], &v) == parsed::not_number &&
                 !fields[index].empty();
      }
      if (header) {
        if (!column.name.empty()) {
          for (std::size_t i = 0; i < fields.size(); ++i) {
            // The match is exact, including case, and the first of several equal names is taken.
            if (fields[i] == column.name) {
              index = static_cast<int>(i);
              break;
            }
          }
          if (index < 0) {
            std::string names;
            for (std::size_t i = 0; i < fields.size(); ++i) {
              names += (i ? ", " : "") + std::string(fields[i]);
            }
            *error = "--column " + column.name + ": " + shown +
                     " has no column of that name (its header: " + names + ")";
            *usage = true;
            return false;
          }
          out->number = index + 1;
        }
        if (index < static_cast<int>(fields.size())) {
          out->label = std::string(fields[index]);
        }
        continue;
      }
    }
    if (index >= static_cast<int>(fields.size())) {
      *error = shown + ", " + line_ref(line_number) + ": " +
               std::to_string(fields.size()) + " field" +
               (fields.size() == 1 ? "" : "s") + ", no column " +
               std::to_string(index + 1);
      return false;
    }
    const std::string_view f = fields[index];
    double v;
    const parsed p = parse_number(f, &v);
    const auto where = [&] {
      return shown + ", " + line_ref(line_number) + ": ";
    };
    // An empty field also parses as not_number, so this test must come first to give the clearer
    // message.
    if (f.empty()) {
      *error = where() + "column " + std::to_string(index + 1) +
               " is empty (a missing value?)";
      return false;
    }
    if (p == parsed::not_number) {
      *error = where() + "'" + std::string(f) + "' is not a number";
      return false;
    }
    if (p == parsed::too_large) {
      *error =
          where() + std::string(f) + " is beyond the range of double precision";
      return false;
    }
    if (p == parsed::too_small) {
      *error = where() + std::string(f) +
               " is so small that double precision rounds it to zero";
      return false;
    }
    // from_chars accepts words such as inf and nan as numbers, so they arrive here and are
    // refused.
    if (!std::isfinite(v)) {
      *error = where() + std::string(f) + " is not a finite number";
      return false;
    }
    out->values.push_back(v);
  }
  return true;
}

}  // namespace korvath::cli
