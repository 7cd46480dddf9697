// Names and texts of outcomes, and a supervised run of an executable mapped
// to the one outcome of a run.
#include "hopsuite/core/outcome.hpp"

#include "hopsuite/core/format.hpp"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "hopsuite/core/trouble.hpp"
#include "process/supervise.hpp"

namespace hopsuite {

std::string_view outcome_name(OutcomeKind kind) {
  switch (kind) {
    case OutcomeKind::answer: return "answer";
    case OutcomeKind::failure: return "failure";
    case OutcomeKind::timeout: return "timeout";
    case OutcomeKind::memory_limit: return "memory limit";
    case OutcomeKind::crash: return "crash";
    case OutcomeKind::output_too_large: return "output too large";
    case OutcomeKind::missing: return "missing executable";
    case OutcomeKind::cannot_start: return "cannot start";
    case OutcomeKind::judge_error: return "judge error";
  }
  return "failure";
}

namespace {


// The program's own line: the first line of standard error without its
// "<program>: " prefix.
std::string own_line(const std::string& err, std::string_view program) {
  std::string line = err.substr(0, err.find('\n'));
  const std::string prefix = std::string(program) + ": ";
  if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
  return line;
}

// The last line of standard error that holds more than blanks: where a
// program that is not ours says why it stopped (after its own chatter, and
// a runtime's message about an uncaught exception).
std::string last_line(const std::string& err) {
  std::size_t end = err.size();
  while (end > 0) {
    const std::size_t start = err.rfind('\n', end - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    const std::string line = err.substr(from, end - from);
    if (line.find_first_not_of(" \t\r") != std::string::npos) return line;
    if (from == 0) break;
    end = from - 1;
  }
  return std::string();
}

bool cannot_be_found(int error) {
  return error == ENOENT || error == EACCES || error == ENOTDIR || error == ENOEXEC ||
         error == ELOOP || error == ENAMETOOLONG || error == EISDIR || error == EPERM;
}

}  // namespace

namespace {

// `program`: one of ours, whose first line of standard error is its own
// "<program>: <reason>"; none: the last line is the reason.
Outcome supervised(hop::process::Job& job, std::optional<std::string_view> program, const Limits& limits) {
  const std::string& executable = job.path;
  job.seconds = limits.seconds;
  job.cpu_seconds = limits.cpu_seconds;
  job.memory_mib = limits.memory_mib;
  job.output_cap = limits.output_cap;
  const hop::process::Result r = hop::process::run(job);
  if (r.input_unopened) throw Trouble("cannot read " + *job.stdin_path + ": " + std::strerror(r.start_errno));

  Outcome o;
  o.seconds = r.seconds;
  o.peak_mib = r.peak_mib;
  o.cpu_seconds = r.cpu_seconds;
  switch (r.end) {
    case hop::process::End::not_started:
      // Not the program's failure: it never ran.
      o.kind = cannot_be_found(r.start_errno) ? OutcomeKind::missing : OutcomeKind::cannot_start;
      o.reason = "cannot start " + executable + ": " + std::strerror(r.start_errno);
      break;
    case hop::process::End::timeout:
      o.kind = OutcomeKind::timeout;
      o.reason = "no answer within " + seconds_text(limits.seconds);
      break;
    case hop::process::End::cpu_time:
      o.kind = OutcomeKind::timeout;
      o.reason = "CPU time over " + seconds_text(limits.cpu_seconds);
      break;
    case hop::process::End::lost:
      o.kind = OutcomeKind::judge_error;
      o.reason = "the launcher of " + executable + " ended without saying how the program ended";
      break;
    case hop::process::End::memory:
      o.kind = OutcomeKind::memory_limit;
      o.reason = "peak memory " + mib_whole(r.peak_mib) + " over the limit of " +
                 std::to_string(limits.memory_mib) + " MiB";
      break;
    case hop::process::End::killed:
      o.kind = OutcomeKind::memory_limit;
      o.reason = "killed by SIGKILL from outside, as the out-of-memory killer does";
      break;
    case hop::process::End::output_cap:
      o.kind = OutcomeKind::output_too_large;
      o.reason = "more than " + bytes_text(limits.output_cap) + " of output";
      break;
    case hop::process::End::signaled: {
      o.kind = OutcomeKind::crash;
      const char* what = sigdescr_np(r.signal);
      o.reason = "killed by signal " + std::to_string(r.signal) + (what ? std::string(" (") + what + ")" : "");
      break;
    }
    case hop::process::End::exited:
      o.exit_status = r.exit_status;
      if (r.exit_status == 0) {
        o.kind = OutcomeKind::answer;
        o.out = r.out;
      } else {
        o.kind = OutcomeKind::failure;
        o.out = r.out;
        o.reason = program ? own_line(r.err, *program) : last_line(r.err);
        // The programs' own line for an allocation that failed (an address
        // space capped with ulimit -v, or a table beyond the machine).
        if (program && o.reason == "cannot allocate memory") o.kind = OutcomeKind::memory_limit;
        if (o.reason.empty()) o.reason = "exit status " + std::to_string(r.exit_status) + " without a message";
      }
      break;
  }
  return o;
}

}  // namespace

Outcome run_supervised(const std::string& executable, std::string_view program,
                       std::string_view input, const Limits& limits,
                       const std::vector<std::string>& args) {
  hop::process::Job job;
  job.path = executable;
  job.args = args;
  job.input = input;
  return supervised(job, program, limits);
}

Outcome run_supervised_on_file(const std::string& executable, std::string_view program,
                               const std::string& input_path, const Limits& limits) {
  hop::process::Job job;
  job.path = executable;
  job.stdin_path = input_path;
  return supervised(job, program, limits);
}

Outcome run_supervised_job(hop::process::Job& job, const Limits& limits) {
  return supervised(job, std::nullopt, limits);
}

}  // namespace hopsuite
