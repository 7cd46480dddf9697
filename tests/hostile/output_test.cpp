// An answer that cannot be written, or input that cannot be read, is a
// failure with status 1, never a success: every program, every way.
#include <string>
#include <vector>

#include "support/e2e.hpp"
#include "program_params.hpp"

namespace hop::test {
namespace {

const std::string kTypical = "3 2 2\n1 2 5\n2 3 7\n";

class BrokenStreams : public ::testing::TestWithParam<std::string> {
 protected:
  const std::string& program() const { return GetParam(); }

  // Exactly one line "<program>: <reason>" with the reason given.
  void expect_failure(const RunResult& r, const std::string& reason) const {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, program() + ": " + reason + "\n");
  }
};

TEST_P(BrokenStreams, ClosedStandardOutput) {
  RunOptions closed;
  closed.close_stdout = true;
  expect_failure(run_process(program_path(program()), {}, kTypical, closed),
                 "cannot write the answer: Bad file descriptor");
}

TEST_P(BrokenStreams, FullDevice) {
  RunOptions full;
  full.stdout_path = "/dev/full";
  expect_failure(run_process(program_path(program()), {}, kTypical, full),
                 "cannot write the answer: No space left on device");
}

TEST_P(BrokenStreams, PipeWithItsReaderGone) {
  RunOptions pipe;
  pipe.close_stdout_reader = true;
  expect_failure(run_process(program_path(program()), {}, kTypical, pipe),
                 "cannot write the answer: Broken pipe");
}

TEST_P(BrokenStreams, StandardOutputOpenOnlyForReading) {
  // The shell opens /dev/null for reading as descriptor 1.
  const auto r = run_process("/bin/sh", {"-c", "exec " + program_path(program()) + " 1</dev/null"}, kTypical);
  expect_failure(r, "cannot write the answer: Bad file descriptor");
}

TEST_P(BrokenStreams, AFailureStaysTheSameFailure) {
  // Nothing is written on a failure, so where the answer would go is moot.
  RunOptions full;
  full.stdout_path = "/dev/full";
  expect_failure(run_process(program_path(program()), {}, "3 2 2 1 2 5 2 3", full),
                 "input ends early: number 9 (weight of triple 2) is missing");
}

TEST_P(BrokenStreams, StandardInputThatIsADirectory) {
  RunOptions directory;
  directory.stdin_path = "/";
  expect_failure(run_process(program_path(program()), {}, "", directory),
                 "cannot read standard input: Is a directory");
}

TEST_P(BrokenStreams, ClosedStandardInput) {
  const auto r = run_process("/bin/sh", {"-c", "exec " + program_path(program()) + " <&-"}, "");
  expect_failure(r, "cannot read standard input: Bad file descriptor");
}

TEST_P(BrokenStreams, StandardInputOpenOnlyForWriting) {
  const auto r = run_process("/bin/sh", {"-c", "exec " + program_path(program()) + " 0>/dev/null"}, "");
  expect_failure(r, "cannot read standard input: Bad file descriptor");
}



INSTANTIATE_TEST_SUITE_P(EveryProgram, BrokenStreams, ::testing::ValuesIn(program_names()), param_name);

}  // namespace
}  // namespace hop::test
