// Files the commands read or write beside that are not what they seem: a
// FIFO or a device under an input's name, an endless or giant input, a
// report name too long for the temporary name it is written under first.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "hopsuite/core/io.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

constexpr const char* kValid = "3 2 2\n1 2 5\n2 3 7\n";  // 18 bytes

// hopsuite with at most 2 GiB of address space: a command that reads an
// endless input ends with "out of memory" instead of taking the machine.
// The sanitizer runtime cannot start under such a cap; it bounds each
// allocation itself.
RunResult bounded_hopsuite(const std::vector<std::string>& args, const RunOptions& options = {}) {
  const std::string cap = kSanitized ? "" : "ulimit -v 2097152; ";
  std::vector<std::string> all{"-c", cap + "exec \"$@\"", "bash", program_path("hopsuite")};
  all.insert(all.end(), args.begin(), args.end());
  RunOptions o = options;
  o.timeout_seconds = 30;
  return run_process("/bin/bash", all, "", o);
}

// A path must name a regular file: opened without blocking, a FIFO never
// hangs the command and a device is never read.
TEST(InputFiles, AFifoOrADeviceIsRefusedAtOnce) {
  TempDir dir;
  const std::string fifo = dir / "02.in";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Row> rows = {
      {{"check", fifo}, "hopsuite: check: cannot read " + fifo + ": a FIFO, not a regular file\n"},
      {{"dot", fifo}, "hopsuite: dot: cannot read " + fifo + ": a FIFO, not a regular file\n"},
      {{"check", "/dev/zero"}, "hopsuite: check: cannot read /dev/zero: a device, not a regular file\n"},
      {{"dot", "/dev/zero"}, "hopsuite: dot: cannot read /dev/zero: a device, not a regular file\n"},
  };
  for (const Row& row : rows) {
    const RunResult r = bounded_hopsuite(row.args);
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, row.err);
  }
  // Standard input stays what it is: bytes as they come.
  EXPECT_EQ(hopsuite({"check", "-"}, kValid).status, 0);
}

// Each input is read only up to its cap: exactly the cap is read, one byte
// more is refused with the file's name and the cap, also on standard input,
// an endless one included, and a giant sparse file costs nothing.
TEST(InputFiles, EveryInputIsReadOnlyUpToItsCap) {
  TempDir dir;
  const std::string file = dir / "t.in";
  spit(file, kValid);
  const auto refusal = [](const std::string& command, const std::string& name, std::uint64_t cap) {
    return "hopsuite: " + command + ": cannot read " + name + ": more than " + std::to_string(cap) +
           " bytes, the most hopsuite reads of one input (--max-input-bytes sets another)\n";
  };
  for (const std::string command : {"check", "dot"}) {
    SCOPED_TRACE(command);
    const RunResult at_cap = hopsuite({command, "--max-input-bytes", "18", file});
    EXPECT_EQ(at_cap.status, 0) << at_cap.err;
    const RunResult on_stdin = hopsuite({command, "--max-input-bytes", "18"}, kValid);
    EXPECT_EQ(on_stdin.status, 0) << on_stdin.err;
    struct Row {
      std::vector<std::string> args;
      std::string input, err;
    };
    const std::vector<Row> rows = {
        {{command, "--max-input-bytes", "17", file}, "", refusal(command, file, 17)},
        {{command, "--max-input-bytes", "17"}, kValid, refusal(command, "<stdin>", 17)},
        {{command, "--max-input-bytes", "17", "-"}, kValid, refusal(command, "<stdin>", 17)},
    };
    for (const Row& row : rows) {
      const RunResult r = hopsuite(row.args, row.input);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, row.err);
    }
    RunOptions endless;
    endless.stdin_path = "/dev/zero";
    const RunResult zero = bounded_hopsuite({command, "--max-input-bytes", "100000", "-"}, endless);
    EXPECT_EQ(zero.status, 2);
    EXPECT_EQ(zero.out, "");
    EXPECT_EQ(zero.err, refusal(command, "<stdin>", 100000));

    // The default cap, on a sparse file one byte above it.
    const std::string giant = dir / "giant.in";
    spit(giant, "");
    std::filesystem::resize_file(giant, hopsuite::kDefaultMaxInputBytes + 1);
    const RunResult big = bounded_hopsuite({command, giant});
    EXPECT_EQ(big.status, 2);
    EXPECT_EQ(big.out, "");
    EXPECT_EQ(big.err, refusal(command, giant, 1073741824));
  }
  // Trouble with one file leaves the others checked.
  const RunResult both = hopsuite({"check", "--max-input-bytes", "18", file, dir / "giant.in"});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.out, file + ": valid (n = 3, m = 2, k = 2)\n");
}

// A report is written under a temporary name longer than its own: a name
// that fits but whose temporary name does not is refused before the audit.
TEST(InputFiles, AReportNameTooLongForItsTemporaryNameIsRefusedBeforeTheAudit) {
  TempDir dir;
  spit(dir / "01.in", kValid);
  spit(dir / "01.ans", "7\n");
  for (const std::string option : {"--json", "--html"}) {
    SCOPED_TRACE(option);
    TempDir out;
    const std::string name = std::string(244 - 5, 'r') + (option == "--json" ? ".json" : ".html");
    const RunResult r = hopsuite({"audit", dir.path().string(), option, out / name});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("hopsuite: audit: cannot write " + out / name + ": File name too long (" + option +
                              " is written under a longer temporary name in its folder first; checked before the "
                              "audit, nothing was run)\n",
                          0),
              0u)
        << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
    // A long name whose temporary name fits is written.
    const std::string fits = std::string(200, 'r') + (option == "--json" ? ".json" : ".html");
    const RunResult ok = hopsuite({"audit", dir.path().string(), option, out / fits});
    EXPECT_NE(ok.status, 2) << ok.err;
    EXPECT_TRUE(std::filesystem::exists(out / fits));
  }
}

}  // namespace
}  // namespace hop::test
