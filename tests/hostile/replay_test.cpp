// The checked-in fuzz corpora, replayed through every program's fuzz harness
// in every build: a fault the fuzzers once found stays fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/harness.hpp"
#include "hop/program.hpp"
#include "program_params.hpp"

#ifndef HOP_FUZZ_DIR
#error "HOP_FUZZ_DIR must name the fuzz folder of the sources"
#endif

namespace hop::test {
namespace {

namespace fs = std::filesystem;

struct Input {
  std::string path;  // relative to the fuzz folder
  std::string bytes;
};

// Every file of the regression corpus and of the seed corpus.
const std::vector<Input>& corpus() {
  static const std::vector<Input> inputs = [] {
    std::vector<Input> all;
    const fs::path root = HOP_FUZZ_DIR;
    for (const char* part : {"regression", "corpus"}) {
      if (!fs::is_directory(root / part)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(root / part)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        all.push_back({fs::relative(entry.path(), root).string(),
                       {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
      }
    }
    std::sort(all.begin(), all.end(), [](const Input& a, const Input& b) { return a.path < b.path; });
    return all;
  }();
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
  for (const Input& input : corpus()) {
    bool skipped = false;
    EXPECT_EQ(fuzz::check(*program, input.bytes, &skipped), "") << input.path;
    if (skipped) continue;
    ++ran;
    // The harness tells exception types apart; the real wiring must give
    // the same outcome.
    std::string problem, output, reason;
    const fuzz::Outcome o = fuzz::run(*program, input.bytes, problem);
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
