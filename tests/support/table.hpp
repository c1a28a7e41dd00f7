// SPDX-License-Identifier: MIT
//
// The tables of cases in tests/data/ and their one reader, for every C++
// test suite (the core's tables core_*.csv, the curve layer's curves.csv,
// curve_truth.csv and the others; what each holds and where its values come
// from is in tests/data/README.md and in the table's own opening lines).
//
// A table is a CSV file: first '#' lines that say what the table holds and
// where its values came from, then a header of column names, then one row
// per case. An empty cell is a value the source does not give. Floats are
// written so that they read back exactly: the shortest decimal that strtof
// turns into that float, or a hex float; inf, -inf and nan are spelled so.
// A listed value (a printed result, to the digits its source gives) is read
// either as the double or as the float nearest to its text, as a literal in
// the code would be.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/core_types.hpp"

namespace korvath_test {

// tests/data, beside the directory of this file: the tables of cases and
// the truth files in their own formats (the *_truth.txt files).
inline std::filesystem::path data_dir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
}

// The float nearest to a number's text (strtof: exact for a float printed
// with 9 significant digits or as a hex float).
inline float parse_float(const std::string& text) {
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  if (text.empty() || *end != '\0') {
    throw std::runtime_error("not a float: '" + text + "'");
  }
  return v;
}

// The double nearest to a number's text (strtod: inf, -inf and nan too).
inline double parse_double(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0') {
    throw std::runtime_error("not a number: '" + text + "'");
  }
  return v;
}

// Calls each(line) for every line of tests/data/<file> that is neither empty
// nor a '#' comment; a missing file is an error.
template <typename Each>
void for_each_data_line(const std::string& file, Each each) {
  const std::filesystem::path path = data_dir() / file;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    each(line);
  }
}

class Table {
 public:
  // Reads tests/data/<file> (a path below tests/data); a missing file or a
  // malformed row is an error.
  static Table read(const std::string& file) {
    Table t;
    t.file_ = file;
    for_each_data_line(file, [&t, &file](const std::string& line) {
      std::vector<std::string> cells;
      std::stringstream ss(line);
      std::string cell;
      while (std::getline(ss, cell, ',')) cells.push_back(cell);
      if (line.back() == ',') cells.emplace_back();
      if (t.columns_.empty()) {
        t.columns_ = cells;
      } else if (cells.size() != t.columns_.size()) {
        throw std::runtime_error(file + ": row '" + line + "' has " +
                                 std::to_string(cells.size()) + " cells, not " +
                                 std::to_string(t.columns_.size()));
      } else {
        t.rows_.push_back(cells);
      }
    });
    return t;
  }

  // One row, its cells by column name.
  class Row {
   public:
    Row(const Table& t, std::size_t i) : t_(&t), i_(i) {}
    const std::string& text(const std::string& column) const {
      return t_->rows_[i_][t_->column(column)];
    }
    bool has(const std::string& column) const { return !text(column).empty(); }
    float real(const std::string& column) const {
      return parse_float(text(column));
    }
    double number(const std::string& column) const {
      return parse_double(text(column));
    }
    korvath_int32 integer(const std::string& column) const {
      return static_cast<korvath_int32>(std::stol(text(column)));
    }
    // The columns mean, sd, skew and kurt.
    Moments moments() const {
      return {real("mean"), real("sd"), real("skew"), real("kurt")};
    }
    // The columns type, gamma, delta, lambda and xi.
    CurveSet curve_set() const {
      return {integer("type"), real("gamma"), real("delta"), real("lambda"),
              real("xi")};
    }

   private:
    const Table* t_;
    std::size_t i_;
  };

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  Row operator[](std::size_t i) const { return Row(*this, i); }

  // The rows in the order of the file: for (const Table::Row& r : table).
  class Iterator {
   public:
    Iterator(const Table& t, std::size_t i) : t_(&t), i_(i) {}
    Row operator*() const { return Row(*t_, i_); }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return i_ != other.i_; }

   private:
    const Table* t_;
    std::size_t i_;
  };
  Iterator begin() const { return Iterator(*this, 0); }
  Iterator end() const { return Iterator(*this, rows_.size()); }

  // The row whose name column is name.
  Row row(const std::string& name) const {
    const std::size_t k = column("name");
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i][k] == name) return Row(*this, i);
    }
    throw std::runtime_error(file_ + ": no row " + name);
  }

  std::size_t column(const std::string& name) const {
    for (std::size_t k = 0; k < columns_.size(); ++k) {
      if (columns_[k] == name) return k;
    }
    throw std::runtime_error(file_ + ": no column " + name);
  }

 private:
  std::string file_;
  std::vector<std::string> columns_;
  std::vector<std::vector<std::string>> rows_;
};

// One record of a truth file in its own format (tests/data/*_truth.txt): a
// line split at white space into words, read by position.
class Record {
 public:
  Record(std::string file, std::vector<std::string> words)
      : file_(std::move(file)), words_(std::move(words)) {}

  std::size_t size() const { return words_.size(); }
  const std::string& text(std::size_t i) const {
    if (i >= words_.size()) {
      throw std::runtime_error(file_ + ": a record of " +
                               std::to_string(words_.size()) +
                               " words has no word " + std::to_string(i));
    }
    return words_[i];
  }
  double number(std::size_t i) const { return parse_double(text(i)); }
  std::size_t count(std::size_t i) const { return std::stoul(text(i)); }
  // The words from the one at index from on, as doubles; there must be n of
  // them.
  std::vector<double> numbers(std::size_t from, std::size_t n) const {
    if (words_.size() < from || words_.size() - from != n) {
      throw std::runtime_error(file_ + ": a record of " +
                               std::to_string(words_.size()) + " words where " +
                               std::to_string(from + n) + " were expected");
    }
    std::vector<double> out;
    for (std::size_t i = from; i < words_.size(); ++i) {
      out.push_back(number(i));
    }
    return out;
  }

 private:
  std::string file_;
  std::vector<std::string> words_;
};

// The records of tests/data/<file>, one a line that is neither empty nor a
// '#' comment.
inline std::vector<Record> read_records(const std::string& file) {
  std::vector<Record> out;
  for_each_data_line(file, [&out, &file](const std::string& line) {
    std::istringstream s(line);
    std::vector<std::string> words;
    std::string word;
    while (s >> word) words.push_back(word);
    out.emplace_back(file, std::move(words));
  });
  return out;
}

// A case of a truth file whose records of kind KIND ('case', 'sample') each
// say how many values follow, in the record after them.
struct CaseRecord {
  Record head;                 // KIND NAME ...
  std::vector<double> values;  // the record after it
};

// The records of tests/data/<file> that start with kind, each with the
// values of the record after it; the head's word at count_at is their
// number.
inline std::vector<CaseRecord> read_cases(const std::string& file,
                                          const std::string& kind,
                                          std::size_t count_at) {
  const std::vector<Record> records = read_records(file);
  std::vector<CaseRecord> out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].text(0) != kind) continue;
    if (i + 1 == records.size()) {
      throw std::runtime_error(file + ": no values after the last " + kind);
    }
    out.push_back(
        {records[i], records[i + 1].numbers(0, records[i].count(count_at))});
    ++i;
  }
  return out;
}

// ---------------------------------------------------------------------------
// The shared tables.

// A named curve parameter set of core_curve_sets.csv.
struct NamedCurveSet {
  std::string name;
  CurveSet set;
};

inline void PrintTo(const NamedCurveSet& c, std::ostream* os) { *os << c.name; }

// The curve sets of every continuous family on which the transformations
// are checked against their defining formulas.
inline std::vector<NamedCurveSet> transform_curve_sets() {
  const Table t = Table::read("core_curve_sets.csv");
  std::vector<NamedCurveSet> out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    out.push_back({t[i].text("name"), t[i].curve_set()});
  }
  return out;
}

// A listed SU fit of core_su_fits.csv: the moments and the parameters as
// printed, with the relative tolerance they hold to.
struct ListedSuFit {
  std::string name;
  Moments m;
  std::string gamma, delta, lambda, xi;  // the printed values
  double tolerance;
};

inline void PrintTo(const ListedSuFit& c, std::ostream* os) { *os << c.name; }

// The listed SU fits. The tolerance column names a tier: "listed", six
// significant digits (1e-5 relative), or "iterated", where the iteration
// in single precision leaves about four (1e-4).
inline std::vector<ListedSuFit> listed_su_fits() {
  const Table t = Table::read("core_su_fits.csv");
  std::vector<ListedSuFit> out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Table::Row r = t[i];
    const std::string& tier = r.text("tolerance");
    double tolerance = 0;
    if (tier == "listed") {
      tolerance = 1e-5;
    } else if (tier == "iterated") {
      tolerance = 1e-4;
    } else {
      throw std::runtime_error("core_su_fits.csv: no tier " + tier);
    }
    out.push_back({r.text("name"), r.moments(), r.text("gamma"),
                   r.text("delta"), r.text("lambda"), r.text("xi"), tolerance});
  }
  return out;
}

}  // namespace korvath_test
