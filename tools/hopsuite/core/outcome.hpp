// The one outcome of running a program, in memory or as a supervised
// process, and the limits a process runs under.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hop::process {
struct Job;
}

namespace hopsuite {

// memory_limit also stands for a program that could not allocate memory or
// was killed by the system's out-of-memory killer; missing is an executable
// that is not there (or not executable), cannot_start one that is there but
// could not be started now (being rewritten, or the system out of
// resources). Neither of the last two is a failure of the program, nor is
// judge_error: the run was lost on our side (its launcher ended without
// saying how the program ended).
enum class OutcomeKind { answer, failure, timeout, memory_limit, crash, output_too_large, missing, cannot_start, judge_error };

// "answer", "failure", "timeout", "memory limit", "crash", "output too large",
// "missing executable", "cannot start", "judge error".
std::string_view outcome_name(OutcomeKind kind);

struct Outcome {
  OutcomeKind kind = OutcomeKind::failure;
  std::string out;      // standard output, exactly; only meaningful for answer
  std::string reason;   // failure: the program's own line without "<program>: ";
                        // other kinds: a plain description
  double seconds = 0;   // wall time of the run
  double peak_mib = 0;  // peak resident memory of the program and what it started (0 in memory)
  double cpu_seconds = 0;  // CPU time, user and system, of the program and what it started (0 in memory)
  int exit_status = -1;    // a supervised process that ended by itself: its exit status; else -1
  bool ok() const { return kind == OutcomeKind::answer; }
};

// A run stopped by its time or memory limit, which says nothing of the program's answer.
inline bool out_of_limits(const Outcome& o) {
  return o.kind == OutcomeKind::timeout || o.kind == OutcomeKind::memory_limit;
}

struct Limits {
  double seconds = 10;               // wall clock, holds until the child is reaped
  double cpu_seconds = 0;            // CPU time of the program and all it starts; 0: none (timeout when over)
  std::int64_t memory_mib = 2048;    // peak resident memory of the program and all it starts
  std::size_t output_cap = 1 << 20;  // more standard output than this: output_too_large
};

// Runs one executable in its own process group with `input` on standard
// input, under `limits`; thread-safe. `program` is the name whose
// "<program>: " prefix is taken off a failure line; `args` follow argv[0].
Outcome run_supervised(const std::string& executable, std::string_view program,
                       std::string_view input, const Limits& limits,
                       const std::vector<std::string>& args = {});

// The same with standard input opened on the file `input_path`: a large
// input is then read by the program itself, with no copy through a pipe.
Outcome run_supervised_on_file(const std::string& executable, std::string_view program,
                               const std::string& input_path, const Limits& limits);

// A program that is not one of ours, with its standard input, arguments and
// working folder set in `job` (its limits are taken from `limits`). A
// failure's reason is the last line the program wrote on standard error.
Outcome run_supervised_job(hop::process::Job& job, const Limits& limits);

}  // namespace hopsuite
