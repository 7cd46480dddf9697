// Runs one executable as a child process: given bytes on standard input,
// both output streams captured, a deadline. The program is started directly
// from an argument vector; no shell ever sees a file or program name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hopsuite {

struct ProcessResult {
  bool started = false;
  std::string start_error;  // why it could not be started
  std::string out;
  std::string err;
  int exit_status = -1;  // when it exited normally
  int signal = 0;        // when a signal ended it
  bool timed_out = false;

  bool exited_ok() const { return started && !timed_out && signal == 0 && exit_status == 0; }
  // "0", "1", "signal 11", "timeout", "not started".
  std::string status_text() const;
};

// argv is {path, args...}.
ProcessResult run_executable(const std::string& path, std::string_view input,
                             double timeout_seconds, const std::vector<std::string>& args = {});

// The folder that holds the running hopsuite executable.
std::string own_folder();

bool is_executable_file(const std::string& path);

}  // namespace hopsuite
