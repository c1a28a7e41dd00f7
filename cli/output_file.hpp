// SPDX-License-Identifier: MIT
//
// Writing an output file without harming what is already there: the file is
// written under a fresh name beside its target and renamed into place only
// once it is complete, so a failed write leaves the old file as it was.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace korvath::cli {

// A file the command reads, by device and inode.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
};

// The identity of an input ("-" is standard input); false when it has none
// (the file cannot be opened, which the reading reports).
bool input_id(const std::string& path, FileId* id);

class OutputFile {
 public:
  // target: the path asked for. inputs: files the command reads, which the
  // output must never replace.
  OutputFile(std::string target, std::vector<FileId> inputs);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Whether the target may be written: it is missing or a regular file, and
  // it is none of the inputs. A symbolic link, a directory, a device, a FIFO
  // or a socket is refused. False with the reason in error.
  bool check(std::string* error) const;

  // Creates the temporary file beside the target (same directory, same
  // extension, mode 0600 until committed) and returns its path in temp.
  bool open(std::string* temp, std::string* error);

  // Moves the written temporary file onto the target, with the target's old
  // permissions (or those of a new file under the umask). On failure the
  // temporary file is removed and the target left as it was.
  bool commit(std::string* error);

  // Removes the temporary file, if it is still the one created.
  void discard();

 private:
  bool still_ours() const;

  std::string target_;
  std::vector<FileId> inputs_;
  std::string temp_;
  int fd_ = -1;
};

}  // namespace korvath::cli
