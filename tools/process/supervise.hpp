// The one supervised runner: starts an executable in its own process group,
// feeds its standard input, captures its output and holds it to a wall-clock
// deadline, a resident-memory limit and an output cap. The deadline holds
// until the child is reaped, whatever its pipes do, and nothing the child
// started outlives the run: the whole group is killed before the child is
// reaped. Thread-safe; many runs may go on at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hop::process {

struct Job {
  std::string path;               // run directly, never through a shell
  std::vector<std::string> args;  // after argv[0] = path

  // Standard input: a pipe carrying `input`, or the file `stdin_path`.
  std::string_view input;
  std::optional<std::string> stdin_path;
  bool keep_stdin_open = false;  // the pipe stays open after `input`

  // Standard output: a pipe (captured), the file `stdout_path`, closed, or a
  // pipe whose reading end is closed before the start (every write fails).
  std::optional<std::string> stdout_path;
  bool close_stdout = false;
  bool close_stdout_reader = false;

  double seconds = 10;              // wall clock, from the start until reaped
  std::int64_t memory_mib = 0;      // resident memory of the child; 0: none
  std::size_t output_cap = SIZE_MAX;  // more standard output than this ends the run
  std::size_t error_cap = 1 << 16;    // standard error kept (the rest is read and dropped)
  // After the child exits, how long a process it started may keep its
  // output open before the group is killed.
  double grace_seconds = 0.15;
};

enum class End {
  exited,      // ended by itself with `exit_status`
  signaled,    // ended by a signal it did not get from us
  timeout,     // killed at the deadline
  memory,      // killed over the memory limit (or its peak went over it)
  output_cap,  // killed for writing more than the output cap
  not_started  // could not be started: `start_errno`
};

struct Result {
  End end = End::not_started;
  int exit_status = -1;
  int signal = 0;
  int start_errno = 0;
  bool input_unopened = false;  // stdin_path could not be opened (start_errno says why)
  std::string out;
  std::string err;
  double seconds = 0;    // wall time until reaped
  double peak_mib = 0;   // largest resident memory seen (sampled and at the end)
};

Result run(const Job& job);

// Kills the process group of every run still going on. Async-signal-safe:
// for a handler of SIGINT or SIGTERM, so that nothing outlives the caller.
void kill_running();

}  // namespace hop::process
