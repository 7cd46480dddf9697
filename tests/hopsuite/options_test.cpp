// Option values and standard streams, the same for every command.
#include <gtest/gtest.h>

#include "hopsuite/cli/commands.hpp"
#include "hopsuite/cli/options.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

// Each row is a command line with one bad option value. The loop holds every row to the same
// outcome: status 2, nothing on standard output, and a first error line that names the option and
// quotes the value.
TEST(Options, NonsenseIsRefusedWithAShortReadableMessage) {
  struct Row {
    std::vector<std::string> args;
    // Compared with the whole first line of standard error, so these messages carry no "hopsuite:
    // " prefix, unlike the subcommand and output errors in the tests below.
    std::string message;
  };
  const std::string seconds = "is not a number of seconds above 0 (such as 2 or 0.5)";
  // The upper end is 2^64 - 1. The row with 18446744073709551616 is one past it, a value that
  // wrapping 64-bit arithmetic would turn into the valid seed 0.
  const std::string seed = "is not a seed: a whole number from 0 to 18446744073709551615";
  // Several rows sit just outside a range: 2147483648 is one more than the largest 32-bit int, and
  // it is reported under --vertices although -n was typed. 1e3 is a finite number above 0 and is
  // still refused, since exponents are not accepted.
  const std::vector<Row> rows = {
      {{"run", "--timeout", "nan", "x.in"}, "--timeout: 'nan' " + seconds},
      {{"run", "--timeout", "inf", "x.in"}, "--timeout: 'inf' " + seconds},
      {{"run", "--timeout", "0", "x.in"}, "--timeout: '0' " + seconds},
      {{"run", "--timeout", "-1", "x.in"}, "--timeout: '-1' " + seconds},
      {{"run", "--timeout", "1e999", "x.in"}, "--timeout: '1e999' " + seconds},
      // Decimal only: hexadecimal would make 0x10 sixteen seconds.
      {{"run", "--timeout", "0x10", "x.in"}, "--timeout: '0x10' " + seconds},
      {{"run", "--timeout", "1e3", "x.in"}, "--timeout: '1e3' " + seconds},
      {{"run", "--timeout", "+2", "x.in"}, "--timeout: '+2' " + seconds},
      {{"run", "--timeout", "1.5.", "x.in"}, "--timeout: '1.5.' " + seconds},
      {{"check", "--max-input-bytes", "0"}, "--max-input-bytes: '0' is not a whole number from 1 to 9223372036854775807"},
      {{"dot", "--max-input-bytes", "1k"}, "--max-input-bytes: '1k' is not a whole number from 1 to 9223372036854775807"},
      {{"run", "--memory", "0", "x.in"}, "--memory: '0' is not a whole number from 1 to 1048576"},
      {{"run", "--memory", "2.5", "x.in"}, "--memory: '2.5' is not a whole number from 1 to 1048576"},
      {{"gen", "--seed", "-1"}, "--seed: '-1' " + seed},
      {{"gen", "--seed", "100000000000000000000"}, "--seed: '100000000000000000000' " + seed},
      {{"gen", "--seed", "18446744073709551616"}, "--seed: '18446744073709551616' " + seed},
      {{"killset", "--out", "x", "--seed", "-1"}, "--seed: '-1' " + seed},
      {{"hunt", "cheapfirst", "--seed", "1x"}, "--seed: '1x' " + seed},
      {{"gen", "-n", "2147483648"}, "--vertices: '2147483648' is not a whole number from -2147483648 to 2147483647"},
      {{"check", "--max-reports", std::string(400, '9')},
       "--max-reports: '999999999999999999999999...' (400 characters) is not a whole number from 1 to 1000000000"},
      {{"check", "--max-reports", "1e400"}, "--max-reports: '1e400' is not a whole number from 1 to 1000000000"},
  };
  for (const Row& row : rows) {
    const RunResult r = hopsuite(row.args);
    // The trace reads args[1] and args[2], so every row needs at least three arguments.
    SCOPED_TRACE(row.args[1] + " " + row.args[2]);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(lines_of(r.err).at(0), row.message) << r.err;
    // The limit covers all of standard error, not just its first line. The row with 400 nines
    // would break it if the value were echoed in full.
    EXPECT_LT(r.err.size(), 200u) << r.err;
  }
  // The ends of the ranges are fine.
  EXPECT_EQ(hopsuite({"gen", "--seed", "18446744073709551615"}).status, 0);
  EXPECT_EQ(hopsuite({"gen", "--seed", "0"}).status, 0);
  // The second seed has 22 digits but the same value, so a check that counted digits would wrongly
  // refuse it. Equal output shows that both spellings give the same seed.
  EXPECT_EQ(hopsuite({"gen", "--seed", "18446744073709551615"}).out,
            hopsuite({"gen", "--seed", "0018446744073709551615"}).out);
  // Leading zeros never make a number octal.
  EXPECT_EQ(hopsuite({"gen", "--seed", "010", "-n", "010"}).out, hopsuite({"gen", "--seed", "10", "-n", "10"}).out);
}

TEST(Options, AWordThatIsNoSubcommandIsAnsweredWithTheSubcommands) {
  const std::string all = "; the subcommands are gen, check, run, hunt, killset, dot and audit (hopsuite --help "
                          "says what each does)\n";
  // In the second row an unknown option comes before the word, and the message still names the
  // word. The empty command line has nothing to quote, so it gets its own opening with the same
  // ending.
  const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
      {{"bogus"}, "hopsuite: \"bogus\" is not a subcommand" + all},
      {{"--bogus", "bogus"}, "hopsuite: \"bogus\" is not a subcommand" + all},
      {{}, "hopsuite: a subcommand is required" + all},
  };
  for (const auto& [args, err] : rows) {
    const RunResult r = hopsuite(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The whole of standard error is compared here, so any extra usage text or second line fails
    // the test.
    EXPECT_EQ(r.err, err);
  }
  // The decimal forms of seconds are all taken.
  for (const char* seconds : {"2", "0.5", ".5", "2.", "010"}) {
    const RunResult timed = hopsuite({"run", "--timeout", seconds, source_path("examples/typical.in")});
    // Only a refusal is ruled out. How the run itself ends under a limit as short as half a second
    // is left open.
    EXPECT_NE(timed.status, 2) << seconds << ": " << timed.err;
  }
}

// Help that never reached its reader must not exit with 0. Output is often buffered, so a failed
// write may show only at the flush, and a command that ignored that result would report success.
TEST(Options, HelpThatCannotBeWrittenIsNoSuccess) {
  RunOptions closed;
  closed.close_stdout = true;
  RunOptions full;
  full.stdout_path = "/dev/full";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"gen", "--help"}, {"run", "--help"}}) {
    for (const RunOptions* options : {&closed, &full}) {
      const RunResult r = run_process(program_path("hopsuite"), args, "", *options);
      EXPECT_EQ(r.status, 2) << args.front();
      // A closed stream and a full device give the same text here, without the system's reason
      // that gen adds for /dev/full in the next test.
      EXPECT_EQ(r.err, "hopsuite: cannot write to standard output\n");
    }
  }
  // The control case: with a working standard output the same command succeeds and prints its
  // options.
  const RunResult ok = hopsuite({"gen", "--help"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_NE(ok.out.find("--seed"), std::string::npos);
}

TEST(Options, AReaderThatLeavesEarlyEndsTheCommandQuietly) {
  // As in hopsuite gen | head -c 10: every write meets a closed pipe.
  RunOptions gone;
  gone.close_stdout_reader = true;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"gen", "-n", "1000", "-m", "5000"}, {"run", source_path("examples/typical.in")}}) {
    const RunResult r = run_process(program_path("hopsuite"), args, "", gone);
    // The output did not arrive, so the status is still a failure; only the message is left out.
    EXPECT_EQ(r.status, 2) << args.front();
    EXPECT_EQ(r.err, "") << args.front();
  }
  // Other write failures are still named.
  RunOptions full;
  full.stdout_path = "/dev/full";
  const RunResult r = run_process(program_path("hopsuite"), {"gen"}, "", full);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "hopsuite: cannot write to standard output: No space left on device\n");
}

// The check behind --bin that every command running the executables makes.
TEST(Options, TheExecutablesFolderMustHoldEveryProgram) {
  // Returns the text of the refusal, or an empty string when the folder is accepted. The second
  // argument passed to the check is the ending that the expected messages below carry after
  // "--bin)".
  const auto refusal = [](const std::string& folder) -> std::string {
    try {
      hopsuite::cli::folder_of_all_programs(folder, "; nothing was written");
      return "";
    } catch (const hopsuite::Trouble& e) {
      return e.what();
    }
  };
  TempDir all;
  link_real_programs(all, {});
  EXPECT_EQ(hopsuite::cli::folder_of_all_programs(all.path().string()), all.path().string());
  EXPECT_EQ(refusal(all.path().string()), "");

  // A file that cannot be run counts as missing; the missing ones in table order.
  TempDir some;
  // The two names are given here in the opposite order to the expected message, so the order
  // reported cannot come from this list.
  link_real_programs(some, {"cheapfirst", "hopsweep"});
  spit(some / "hopsweep", "not a program\n");
  EXPECT_EQ(refusal(some.path().string()), "not found in " + some.path().string() +
                                               ": hopsweep, cheapfirst (build them, or name their folder "
                                               "with --bin); nothing was written");

  TempDir none;
  std::string every;
  // The expected list is built from the program table itself, so a new program needs no edit here.
  // The separator goes before every name but the first.
  for (const solvers::Program& p : solvers::all_programs()) every += (every.empty() ? "" : ", ") + std::string(p.name);
  EXPECT_EQ(refusal(none.path().string()), "not found in " + none.path().string() + ": " + every +
                                               " (build them, or name their folder with --bin); nothing was written");
}

}  // namespace
}  // namespace hop::test
