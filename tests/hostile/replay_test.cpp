// The checked-in fuzz corpora, replayed through every program's fuzz harness
// in every build: a fault the fuzzers once found stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/harness.hpp"
#include "hop/program.hpp"
#include "program_params.hpp"
#include "support/corpus.hpp"

#ifndef HOP_FUZZ_DIR
#error "HOP_FUZZ_DIR must name the fuzz folder of the sources"
#endif

namespace hop::test {
namespace {

namespace fs = std::filesystem;

const std::vector<CorpusInput>& corpus() {
  static const std::vector<CorpusInput> inputs = read_corpus(HOP_FUZZ_DIR);
  return inputs;
}

TEST(FuzzCorpus, HasRegressionCasesForEveryProgram) {
  for (const auto& p : solvers::all_programs()) {
    const fs::path dir = fs::path(HOP_FUZZ_DIR) / "regression" / std::string(p.name);
    EXPECT_TRUE(fs::is_directory(dir) && !fs::is_empty(dir)) << dir;
  }
}

class Replay : public ::testing::TestWithParam<std::string> {};

TEST_P(Replay, EveryCorpusInputKeepsTheErrorPolicy) {
  const auto* program = solvers::find_program(GetParam());
  ASSERT_NE(program, nullptr);
  ASSERT_FALSE(corpus().empty());
  int ran = 0;
  for (const CorpusInput& input : corpus()) {
    bool skipped = false;
    EXPECT_EQ(fuzz::check(*program, input.bytes, &skipped), "") << input.path;
    if (skipped) continue;
    ++ran;
    // The harness tells exception types apart; the real wiring must give
    // the same outcome.
    std::string problem, output, reason;
    const fuzz::Ending o = fuzz::run(*program, input.bytes, problem);
    const bool ok = run_in_memory(program->entry, input.bytes, output, reason);
    EXPECT_EQ(ok, o.ok) << input.path;
    EXPECT_EQ(ok ? output : reason, o.text) << input.path;
    if (!ok) {
      EXPECT_EQ(output, "") << input.path;
    }
  }
  EXPECT_GT(ran, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, Replay, ::testing::ValuesIn(program_names()), param_name);

}  // namespace
}  // namespace hop::test
