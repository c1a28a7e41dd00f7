// The picture drawn by matplotlib in a child process: the fallback of a build
// without libpng or FreeType.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "plot.hpp"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child runs
// in the command's own environment.
extern char** environ;

namespace korvath::cli {
namespace {

// Exit code of the script when matplotlib cannot be imported.
constexpr int no_matplotlib = 3;

// Run with "python3 -c": the numbers arrive as one JSON object on standard input and the output
// path as sys.argv[1]. Bar heights are counts divided by n times the bin width, so the bars have
// total area 1 and compare directly with the density.
const char* const script = R"PY(
import json, sys
try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    sys.exit(3)
d = json.load(sys.stdin)
fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4.4))
edges, counts = d["edges"], d["counts"]
n = sum(counts)
widths = [b - a for a, b in zip(edges, edges[1:])]
heights = [c / (n * w) if w > 0 else 0 for c, w in zip(counts, widths)]
left.bar(edges[:-1], heights, width=widths, align="edge", color="#c6d7ea",
         edgecolor="#5a7fa8", linewidth=0.6, label="data")
left.plot(d["grid"], d["density"], color="#c0392b", linewidth=2,
          label="fitted curve")
left.set_xlabel(d["xlabel"])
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
fig.suptitle(d["title"])
fig.tight_layout()
fig.savefig(sys.argv[1], dpi=100)
)PY";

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

// Seventeen digits let Python read back exactly the same double, and adding 0.0 turns -0 into 0.
// The values must be finite, since JSON has no infinity or NaN; make_plot filters the density and
// the scores for this.
void append_json_array(std::string* out, const std::vector<double>& v) {
  *out += '[';
  char text[32];
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::snprintf(text, sizeof text, "%s%.17g", i ? "," : "", v[i] + 0.0);
    *out += text;
  }
  *out += ']';
}

// The keys must match the names that the script looks up in d.
std::string to_json(const PlotData& d) {
  std::string j = "{\"title\":";
  append_json_string(&j, d.title);
  j += ",\"xlabel\":";
  append_json_string(&j, d.xlabel);
  j += ",\"note\":";
  append_json_string(&j, d.note);
  // Holds pointers, so the vectors are not copied.
  const std::pair<const char*, const std::vector<double>*> arrays[] = {
      {"edges", &d.edges},       {"counts", &d.counts},
      {"grid", &d.grid},         {"density", &d.density},
      {"expected", &d.expected}, {"scores", &d.scores}};
  for (const auto& [name, values] : arrays) {
    j += ",\"";
    j += name;
    j += "\":";
    append_json_array(&j, *values);
  }
  j += "}\n";
  return j;
}

}  // namespace

bool draw(const PlotData& data, const std::string& path, std::string* error) {
  const std::string python = "/usr/bin/python3";
  // Checked first so that a missing interpreter gets a message naming what to install.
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
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, the read end of the pipe becomes standard input and both original descriptors
  // are closed. If the child kept the write end, json.load would never see the end of its input.
  posix_spawn_file_actions_adddup2(&actions, pipe_fd[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fd[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fd[1]);
  // posix_spawn takes pointers to non-const char, so the arguments are copied into local strings
  // that outlive the call.
  std::string arg0 = python, arg1 = "-c", arg2 = script, arg3 = path;
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), arg3.data(), nullptr};
  pid_t pid;
  // The error number is the return value, not errno, hence strerror(spawned) below.
  const int spawned =
      posix_spawn(&pid, python.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's read end closed, a write after the child has gone fails with EPIPE and does
  // not block on a full pipe.
  close(pipe_fd[0]);
  if (spawned != 0) {
    close(pipe_fd[1]);
    *error = "--plot: cannot start " + python + ": " + std::strerror(spawned);
    return false;
  }
  // A child that dies early must not kill the command by SIGPIPE.
  void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
  const std::string json = to_json(data);
  std::size_t done = 0;
  // A pipe may take only part of the text at a time, so writing resumes at done.
  while (done < json.size()) {
    const ssize_t w = write(pipe_fd[1], json.data() + done, json.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      // Not reported here: if the child stopped reading, its exit status below gives the reason.
      break;
    }
    done += static_cast<std::size_t>(w);
  }
  // Ends the child's input. This must come before waitpid, or the child would wait for more text
  // while the parent waits for the child.
  close(pipe_fd[1]);
  std::signal(SIGPIPE, previous);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal can interrupt the wait; only other errors mean that the child's status is lost.
    if (errno != EINTR) {
      *error = "--plot: lost the plotting process";
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  // Tells a missing module from a failed drawing. The constant must equal the number in the
  // script's sys.exit.
  if (WIFEXITED(status) && WEXITSTATUS(status) == no_matplotlib) {
    *error = "--plot needs matplotlib (Debian's python3-matplotlib), which " +
             python + " cannot import";
  } else {
    *error =
        "--plot: the drawing script in " + python + " failed (" +
        (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                           : "signal " + std::to_string(WTERMSIG(status))) +
        ") writing '" + path + "'";
  }
  return false;
}

}  // namespace korvath::cli
