// The validator's fuzz harness: its corpus replayed in every test run, and
// faults planted in a validator that the harness must catch.
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/validator_harness.hpp"
#include "support/corpus.hpp"

#ifndef HOP_FUZZ_DIR
#error "HOP_FUZZ_DIR must name the fuzz folder of the sources"
#endif

namespace hop::test {
namespace {

namespace input = hopsuite::input;

using hopsuite::input::Checked;

TEST(ValidatorFuzz, EveryCorpusInputKeepsTheInvariants) {
  const std::vector<CorpusInput> corpus = read_corpus(HOP_FUZZ_DIR);
  // An empty corpus would let the loop below pass without checking anything, so the test stops
  // here instead.
  ASSERT_FALSE(corpus.empty());
  // The harness returns an empty string when it has no complaint; comparing with "" prints its
  // message on failure, and EXPECT lets the remaining inputs run.
  for (const CorpusInput& input : corpus) EXPECT_EQ(fuzz::check_validator(input.bytes), "") << input.path;
}

// Inputs built from tokens where the validator and the programs' reader
// could part: signs, zeros, the 32-bit limits, stray bytes, every blank.
TEST(ValidatorFuzz, TokenSoupKeepsTheInvariants) {
  rc::check([] {
    static const std::vector<std::string> tokens = {
        "0", "1", "2", "3", "4", "-1", "+2", "02", "-0", "+", "-", "x", "1x", "2147483647", "2147483648",
        "-2147483648", "-2147483649", "1073741823", "99999999999999999999", "\x01", "\x80"};
    static const std::vector<std::string> blanks = {" ", "\n", "\t", "\r\n", "\v", "\f", "  "};
    const int n = *rc::gen::inRange(1, 5);
    const int m = *rc::gen::inRange(0, 4);
    std::string input = std::to_string(n) + " " + std::to_string(m) + " " + std::to_string(*rc::gen::inRange(0, 4));
    // The upper end of inRange is exclusive: with m = 2 the triples need 6 numbers and count runs
    // from 0 to 8, so inputs come out too short, exact and too long.
    const int count = *rc::gen::inRange(0, 3 * m + 3);
    for (int i = 0; i < count; ++i) {
      input += blanks[*rc::gen::inRange<std::size_t>(0, blanks.size())];
      // About half the draws are vertex numbers from 1 to n, so that some inputs get past the
      // number and range checks; tokens alone would rarely form a valid triple.
      input += *rc::gen::element(true, false) ? std::to_string(*rc::gen::inRange(1, n + 1))
                                               : tokens[*rc::gen::inRange<std::size_t>(0, tokens.size())];
    }
    RC_ASSERT(fuzz::check_validator(input) == "");
  });
}

// Each row runs the real check_input and spoils its result in one way, on an input chosen so that
// the fault shows.
TEST(ValidatorFuzz, CatchesFaultsPlantedInTheValidator) {
  const std::string typical = "3 2 2\n1 2 5\n2 3 7\n";
  struct Row {
    std::string fault;
    fuzz::Validator validate;
    std::string input;
    std::string report;  // the start of what the harness says
  };
  const std::vector<Row> rows = {
      {"calls everything valid",
       [](std::string_view text) {
         input::Checked c = hopsuite::input::check_input(text);
         c.violations.clear();
         // The count is held apart from the list, so both are cleared; clearing the list alone is
         // the fault of the last row.
         c.total = 0;
         if (!c.problem) c.problem = hopsuite::input::Problem{};
         return c;
       },
       "3 x 2\n", "called valid, but hopheap fails"},
      {"cannot read a plus sign",
       [](std::string_view text) {
         input::Checked c = hopsuite::input::check_input(text);
         if (text.find('+') != std::string_view::npos) {
           // Placed at the front with position 1:1, the false report keeps the list in file order,
           // and the raised total keeps the count in step, so neither of those checks fires first.
           c.violations.insert(c.violations.begin(), {{1, 1}, "not a decimal integer"});
           ++c.total;
           c.problem.reset();
         }
         return c;
       },
       "+3 2 2\n1 2 5\n2 3 7\n", "could not read the numbers, but hopheap answers"},
      {"drops the last triple",
       [](std::string_view text) {
         input::Checked c = hopsuite::input::check_input(text);
         // The typical input has two triples, so one is left and the problem differs from the
         // text; the guard keeps pop_back off an empty list.
         if (c.problem && !c.problem->edges.empty()) c.problem->edges.pop_back();
         return c;
       },
       typical, "another problem once written out again"},
      {"lists problems as found",
       [](std::string_view text) {
         input::Checked c = hopsuite::input::check_input(text);
         // Reversing shows only with two or more reports, hence an input with both a zero vertex
         // count and a non-number.
         std::reverse(c.violations.begin(), c.violations.end());
         return c;
       },
       "0 x 5\n", "the problems are not listed in file order"},
      {"counts a problem it does not list",
       [](std::string_view text) {
         input::Checked c = hopsuite::input::check_input(text);
         c.violations.clear();
         return c;
       },
       "0 0 0\n", "the verdict and the listed problems disagree"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    EXPECT_EQ(fuzz::check_validator(row.input), "");  // the real validator passes
    const std::string got = fuzz::check_validator(row.input, row.validate);
    // Only a match at position 0 passes; if the harness misses the fault, got is empty and rfind
    // returns npos.
    EXPECT_EQ(got.rfind(row.report, 0), 0u) << got;
  }
}

}  // namespace
}  // namespace hop::test
