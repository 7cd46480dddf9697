// Runs a real executable with bytes on standard input, capturing both streams
// and the exit status, with a timeout.
#include "support/process.hpp"

#include <cstring>

#include "process/supervise.hpp"

#ifndef HOP_BIN_DIR
#error "HOP_BIN_DIR must name the folder of the built programs"
#endif

namespace hop::test {

// Only joins the two strings with a slash; nothing here checks that the file exists.
std::string program_path(const std::string& name) { return std::string(HOP_BIN_DIR) + "/" + name; }

RunResult run_process(const std::string& path, const std::vector<std::string>& args,
                      const std::string& input, const RunOptions& options) {
  process::Job job;
  job.path = path;
  job.args = args;
  job.input = input;
  job.stdin_path = options.stdin_path;
  job.keep_stdin_open = options.keep_stdin_open;
  job.stdout_path = options.stdout_path;
  job.close_stdout = options.close_stdout;
  job.close_stdout_reader = options.close_stdout_reader;
  job.seconds = options.timeout_seconds;
  // The largest size_t value, so that expect_run can compare the whole of standard error instead
  // of a cut-off part.
  job.error_cap = SIZE_MAX;
  const process::Result r = process::run(job);

  RunResult result;
  result.out = r.out;
  result.err = r.err;
  // Folds every kind of ending into one int: exit status 1 stays 1, while signal 9 becomes 128 + 9
  // = 137, which a program exiting with 137 would also give.
  switch (r.end) {
    case process::End::exited: result.status = r.exit_status; break;
    case process::End::signaled:
    case process::End::killed: result.status = 128 + r.signal; break;
    case process::End::not_started:
      result.status = 127;
      // Replaces the captured standard error, so this text tells a failed start from a program
      // that itself exits with 127.
      result.err = std::string("cannot start ") + path + ": " + std::strerror(r.start_errno);
      break;
    // Negative, so it cannot equal a real exit status or 128 plus a signal number.
    default: result.status = -2; break;  // timeout (no other limit is set)
  }
  return result;
}

}  // namespace hop::test
