// The one supervised runner: starts an executable in its own process group,
// feeds its standard input, captures its output and holds it to a wall-clock
// deadline, a resident-memory limit and an output cap. The deadline holds
// until the child is reaped, whatever its pipes do, and nothing the child
// started outlives the run: the whole group is killed before the child is
// reaped. Thread-safe; many runs may go on at once.
//
// With a memory limit the executable is started through hop-launch
// (libexec/hopsuite beside bin/), so that its peak memory is its own and not
// the caller's. Without a limit, or without hop-launch, it is started
// directly, and its figure at the end counts only when it is above the
// caller's own peak (which the kernel folds into it at exec).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/sandbox.hpp"

namespace hop::process {

struct Job {
  std::string path;               // run directly, never through a shell
  std::vector<std::string> args;  // after argv[0] = path
  // The child's working folder (a relative `path` still names the file seen
  // from the caller's); one that cannot be entered: not_started.
  std::optional<std::string> cwd;

  // Standard input: a pipe carrying `input`, or the file `stdin_path`.
  std::string_view input;
  std::optional<std::string> stdin_path;
  bool keep_stdin_open = false;  // the pipe stays open after `input`

  // Standard output: a pipe (captured), the file `stdout_path`, closed, or a
  // pipe whose reading end is closed before the start (every write fails).
  std::optional<std::string> stdout_path;
  bool close_stdout = false;
  bool close_stdout_reader = false;

  // A program we do not trust runs walled off (then always through
  // hop-launch): `path` and `args` name files as the program sees them
  // inside, and `cwd` is not used (it works in the sandbox's own folder).
  std::optional<Sandbox> sandbox;

  double seconds = 10;              // wall clock, from the start until reaped
  double cpu_seconds = 0;           // CPU time of the child and all it started; 0: none
  std::int64_t memory_mib = 0;      // resident memory of the child and all it started; 0: none
  std::size_t output_cap = SIZE_MAX;  // more standard output than this ends the run
  std::size_t error_cap = 1 << 16;    // standard error kept (the rest is read and dropped)
  // After the child exits, how long a process it started may keep its
  // output open before the group is killed.
  double grace_seconds = 0.15;
};

enum class End {
  exited,       // ended by itself with `exit_status`
  signaled,     // ended by a signal it did not get from us, SIGKILL apart
  timeout,      // killed at the deadline
  cpu_time,     // killed over the CPU time limit
  memory,       // killed over the memory limit (or its peak went over it)
  output_cap,   // killed for writing more than the output cap
  not_started,  // could not be started: `start_errno`
  killed,       // ended by a SIGKILL that did not come from us: the kernel's
                // out-of-memory killer, as a rule
  lost          // hop-launch ended without saying how the program ended:
                // the run says nothing of the program (a judge error)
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
  // Peak resident memory: the largest of the child's own peak, as the kernel
  // counts it at the end, and, with a memory limit, the total of the child
  // and all it started, sampled every 10 ms while it runs (less often when
  // hundreds of runs go on at once).
  double peak_mib = 0;
  // CPU time, user and system, of the child and what it started: of those
  // reaped by their parents (or, with hop-launch, by it as the orphans'
  // reaper) when the child ended; when the run is stopped, at least what
  // the tree had used at that moment.
  double cpu_seconds = 0;
};

Result run(const Job& job);

// hop-launch (libexec/hopsuite beside bin/), or empty when it is missing.
const std::string& launcher_path();

// Kills the process group of every run still going on, after waiting for
// starts underway; from then on no run starts (run() ends as not_started with
// EINTR). Async-signal-safe: for a handler of SIGINT or SIGTERM that ends the
// process, so that nothing outlives the caller.
void kill_running();

}  // namespace hop::process
