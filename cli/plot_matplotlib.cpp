// SPDX-License-Identifier: MIT
// The picture drawn by matplotlib in a child process: the fallback of a build
// without cairo, in PNG, SVG or PDF as the file's extension asks.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "plot.hpp"

// Turns the plot data into JSON, pipes it to a Python child running the embedded script, and
// translates the child's exit status into success or an error text. The JSON goes in on standard
// input, while the path and the format are arguments. What the child prints on standard error
// lands in a temporary file, read back once the child has ended. The order in draw() matters:
// spawn, write, close the pipe, wait, then read the messages. The child inherits this process's
// environment through environ.
extern char** environ;

namespace korvath::cli {
namespace {

// Exit codes of the script when matplotlib cannot be imported, and when the
// file cannot be written (the reason on its standard error).
constexpr int no_matplotlib = 3;
// The script spells both codes out as sys.exit(3) and sys.exit(4), so a change here needs the same
// change there.
constexpr int write_failed = 4;

// Run with -c, so sys.argv[1] is the path and sys.argv[2] the format. json.load reads standard
// input to its end, and the keys it looks up are those to_json() writes.
const char* const script = R"PY(
import json, sys
try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    sys.exit(3)
d = json.load(sys.stdin)
# Names from outside are text, not TeX: a "$" in a column name stays a "$".
plt.rcParams["text.parse_math"] = False
plt.rcParams["svg.fonttype"] = "path"
fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4.4))
edges, counts = d["edges"], d["counts"]
n = sum(counts)
widths = [b - a for a, b in zip(edges, edges[1:])]
heights = [c / (n * w) if n > 0 and w > 0 else 0
           for c, w in zip(counts, widths)]
left.bar(edges[:-1], heights, width=widths, align="edge", color="#c6d7ea",
         edgecolor="#5a7fa8", linewidth=0.6, label="data")
# The density inside the curve's support only (the caller sends that part).
left.plot(d["grid"], d["density"], color="#c0392b", linewidth=2,
          label="fitted curve")
xlabel = left.set_xlabel(d["xlabel"])
left.set_ylabel("density")
left.set_title("Histogram and fitted density")
left.legend(frameon=False)
e, s = d["expected"], d["scores"]
right.plot(e, s, ".", color="#2c5d8f", markersize=4, label="data")
if e:
    lo, hi = min(e[0], s[0]), max(e[-1], s[-1])
    right.plot([lo, hi], [lo, hi], "--", color="#c0392b", linewidth=1.2,
               label="standard normal")
right.set_xlabel("expected normal quantile" +
                ("\n" + d["note"] if d["note"] else ""))
right.set_ylabel("normal score of the data under the curve")
right.set_title("Normal probability plot of the normal scores")
right.legend(frameon=False, loc="upper left")
title = fig.suptitle(d["title"])


def fit(text, width):
    """Cuts text with an ellipsis to width pixels: a binary search over its
    length, a few measurements even for a name of 100,000 characters."""
    renderer = fig.canvas.get_renderer()
    full = text.get_text()
    if text.get_window_extent(renderer).width <= width:
        return
    lo, hi = 0, min(len(full), 2000)
    while lo < hi:
        mid = (lo + hi + 1) // 2
        text.set_text(full[:mid] + "\u2026")
        if text.get_window_extent(renderer).width <= width:
            lo = mid
        else:
            hi = mid - 1
    text.set_text(full[:lo] + "\u2026")


fit(title, 0.98 * fig.bbox.width)
fit(xlabel, 0.45 * fig.bbox.width)
fig.tight_layout()
try:
    fig.savefig(sys.argv[1], dpi=100, format=sys.argv[2])
except Exception as e:
    # A failed write, also where matplotlib trips over it while closing.
    cause = e
    while cause is not None and not isinstance(cause, OSError):
        cause = cause.__context__
    if cause is None:
        raise
    sys.stderr.write(cause.strerror or str(cause))
    sys.exit(4)
)PY";

// Bytes from 0x80 up pass through unchanged, so the caller must supply valid UTF-8.
void append_json_string(std::string* out, const std::string& s) {
  *out += '"';
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char u[8];
      std::snprintf(u, sizeof u, "\\u%04x", c);
      *out += u;
    } else {
      *out += c;
    }
  }
  *out += '"';
}

void append_json_array(std::string* out, const std::vector<double>& v) {
  *out += '[';
  char text[32];
  for (std::size_t i = 0; i < v.size(); ++i) {
    // 17 significant digits bring back the exact double, and adding 0.0 turns -0 into 0. The
    // longest number takes 24 characters, so with comma and NUL 26 of the 32 bytes are used.
    // Values must be finite, since printf's inf and nan are not JSON.
    std::snprintf(text, sizeof text, "%s%.17g", i ? "," : "", v[i] + 0.0);
    *out += text;
  }
  *out += ']';
}

std::string to_json(const PlotData& d) {
  std::string j = "{\"title\":";
  append_json_string(&j, clean_utf8(d.title));
  j += ",\"xlabel\":";
  append_json_string(&j, clean_utf8(d.xlabel));
  j += ",\"note\":";
  append_json_string(&j, clean_utf8(d.note));
  // The density inside the curve's support.
  const DensityLine line = density_line(d);
  // Pointers avoid copying the arrays; line must therefore outlive this table.
  const std::pair<const char*, const std::vector<double>*> arrays[] = {
      {"edges", &d.edges},  {"counts", &d.counts},     {"grid", &line.x},
      {"density", &line.y}, {"expected", &d.expected}, {"scores", &d.scores}};
  for (const auto& [name, values] : arrays) {
    j += ",\"";
    j += name;
    j += "\":";
    append_json_array(&j, *values);
  }
  j += "}\n";
  return j;
}

// The last line of what the script wrote to its standard error, at most
// 500 bytes of it, as printable text.
std::string last_line(std::FILE* f) {
  std::string text;
  // The child wrote through a duplicate of this descriptor and so moved the shared file offset;
  // reading has to start from the beginning again.
  std::rewind(f);
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    text.append(buffer, got);
    // Only the last 64 KiB are kept, which bounds memory however much the child printed.
    if (text.size() > 65536) text.erase(0, text.size() - 65536);
  }
  // Without this the text after the last newline would be empty: "Traceback...\nValueError: x\n"
  // has to give "ValueError: x".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  const std::size_t start = text.find_last_of('\n');
  if (start != std::string::npos) text.erase(0, start + 1);
  // The cut counts bytes and may split a multi-byte character, so clean_utf8 runs after it.
  if (text.size() > 500) text.resize(500);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return clean_utf8(text);
}

}  // namespace

bool draw(const PlotData& data, const std::string& path, std::string* error) {
  const PictureFormat format = picture_format(path);
  if (format == PictureFormat::none) {
    *error = format_refused(path);
    return false;
  }
  const std::string python = "/usr/bin/python3";
  if (access(python.c_str(), X_OK) != 0) {
    *error = "--plot needs " + python +
             " with matplotlib (Debian's python3-matplotlib), and " + python +
             " cannot be run: " + std::strerror(errno);
    return false;
  }
  int pipe_fd[2];
  if (pipe(pipe_fd) != 0) {
    *error = std::string("--plot: no pipe: ") + std::strerror(errno);
    return false;
  }
  // The script's standard error goes to a file of its own (a pipe could
  // fill while the data are written): its last line tells what failed.
  std::FILE* messages = std::tmpfile();
  // A tmpfile is deleted when closed, so every return from here on must close it once it exists.
  if (messages == nullptr) {
    close(pipe_fd[0]);
    close(pipe_fd[1]);
    *error = std::string("--plot: no temporary file: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fd[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fileno(messages), STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fd[0]);
  // The child must not keep its own copy of the write end: json.load would then never see the end
  // of its input.
  posix_spawn_file_actions_addclose(&actions, pipe_fd[1]);
  // argv takes non-const pointers, so these strings own the storage and must live until
  // posix_spawn returns.
  std::string arg0 = python, arg1 = "-c", arg2 = script, arg3 = path;
  std::string arg4 = format == PictureFormat::png   ? "png"
                     : format == PictureFormat::svg ? "svg"
                                                    : "pdf";
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(),
                  arg3.data(), arg4.data(), nullptr};
  pid_t pid;
  const int spawned =
      posix_spawn(&pid, python.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's read end gone, writing to a dead child fails with EPIPE instead of blocking
  // on a full pipe.
  close(pipe_fd[0]);
  // posix_spawn returns the error number itself, hence strerror(spawned) and not errno.
  if (spawned != 0) {
    close(pipe_fd[1]);
    std::fclose(messages);
    *error = "--plot: cannot start " + python + ": " + std::strerror(spawned);
    return false;
  }
  // A child that dies early must not kill the command by SIGPIPE.
  void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
  const std::string json = to_json(data);
  std::size_t done = 0;
  while (done < json.size()) {
    const ssize_t w = write(pipe_fd[1], json.data() + done, json.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      // Not reported here: a child without matplotlib exits with 3 before reading anything, and
      // its exit status explains the failure better than EPIPE would.
      break;
    }
    // A pipe may take only part of the data, so the next round continues from done.
    done += static_cast<std::size_t>(w);
  }
  // This is the end of input json.load waits for; waiting for the child first would leave both
  // processes stuck.
  close(pipe_fd[1]);
  std::signal(SIGPIPE, previous);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // An interrupted wait is repeated; after another error there is no status to judge.
    if (errno != EINTR) {
      std::fclose(messages);
      *error = "--plot: lost the plotting process";
      return false;
    }
  }
  const std::string said = last_line(messages);
  std::fclose(messages);
  // WEXITSTATUS means something only after WIFEXITED, so each test checks both. An uncaught Python
  // exception exits with 1 and reaches the general message below, with the traceback's last line
  // as the reason.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (WIFEXITED(status) && WEXITSTATUS(status) == write_failed) {
    *error = "--plot: cannot write '" + path + "': " + said;
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == no_matplotlib) {
    *error = "--plot needs matplotlib (Debian's python3-matplotlib), which " +
             python + " cannot import";
  } else {
    *error =
        "--plot: the drawing script in " + python + " failed (" +
        (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                           : "signal " + std::to_string(WTERMSIG(status))) +
        ") writing '" + path + "'" + (said.empty() ? "" : ": " + said);
  }
  return false;
}

// The capability picture is drawn natively only (cairo_plot.cpp,
// png_plot.cpp).
bool draw_capability(const CapabilityPlotData&, const std::string&,
                     std::string* error) {
  *error =
      "--plot: the capability picture is drawn with cairo or libpng and "
      "FreeType, which this build of korvath lacks (Debian's libcairo2-dev)";
  return false;
}

}  // namespace korvath::cli
