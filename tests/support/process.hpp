// Runs a real executable (a thin layer over the supervised runner) with
// bytes on standard input and captures both output streams and the exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hop::test {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, 128 + signal number, -2 at the deadline, 127 not started
};

struct RunOptions {
  // When set, standard input is this file instead of a pipe with `input`.
  std::optional<std::string> stdin_path;
  std::optional<std::string> stdout_path;  // standard output to this file
  bool close_stdout = false;
  // Standard output is a pipe whose reading end is closed before the
  // program starts, so every write to it fails (EPIPE).
  bool close_stdout_reader = false;
  bool keep_stdin_open = false;  // the pipe stays open after `input`
  double timeout_seconds = 60;
};

RunResult run_process(const std::string& path, const std::vector<std::string>& args,
                      const std::string& input, const RunOptions& options = {});

// Path of a built program: bin/<name>.
std::string program_path(const std::string& name);

}  // namespace hop::test
