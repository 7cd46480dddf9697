// The fuzz harness must notice every way a run can break the error policy,
// or fuzzing proves nothing: checked here on stand-in entry functions.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "fuzz/harness.hpp"

namespace hop::test {
namespace {

using solvers::Program;
using solvers::Role;

// The line_end flag states the format that the harness holds the entry function to, so each entry
// must be paired with the builder that matches the LineEnd it writes. A deliberate mismatch is
// itself a breach, used further down.
Program with_line_end(Entry entry) {
  return {.name = "stand-in", .entry = entry, .role = Role::reference, .line_end = true};
}
Program without_line_end(Entry entry) {
  return {.name = "stand-in", .entry = entry, .role = Role::variant, .line_end = false};
}

std::string check(const Program& p) { return fuzz::check(p, "3 2 2 1 2 5 2 3 7"); }

void answers_7(Reader&, Writer& out) { write_answer(out, 7, LineEnd::yes); }
void answers_7_bare(Reader&, Writer& out) { write_answer(out, 7, LineEnd::no); }
// Below the 32-bit minimum of -2147483648, hence the 64-bit literal: an answer may be wider than
// the weights it comes from.
void answers_big(Reader&, Writer& out) { write_answer(out, std::int64_t{-4000000000}, LineEnd::no); }
void fails_cleanly(Reader&, Writer&) { throw Failure("n = 0 leaves nothing to do"); }
void length_error(Reader&, Writer&) { throw std::length_error(kLengthError); }
void out_of_memory(Reader&, Writer&) { throw std::bad_alloc(); }
// The input holds nine numbers, so the tenth call to next throws and write_answer is not reached.
void reads_too_far(Reader& in, Writer& out) {
  for (int i = 0; i < 10; ++i) in.next("n");
  write_answer(out, 1, LineEnd::yes);
}

TEST(FuzzHarness, AcceptsAnswersAndCleanFailures) {
  EXPECT_EQ(check(with_line_end(answers_7)), "");
  EXPECT_EQ(check(without_line_end(answers_7_bare)), "");
  EXPECT_EQ(check(without_line_end(answers_big)), "");
  EXPECT_EQ(check(with_line_end(fails_cleanly)), "");
  EXPECT_EQ(check(with_line_end(length_error)), "");
  EXPECT_EQ(check(with_line_end(out_of_memory)), "");
  EXPECT_EQ(check(with_line_end(reads_too_far)), "");  // the reader's own failure
}

void silent(Reader&, Writer&) {}
// The order matters: by the time the failure is thrown, an answer has already gone out.
void answers_then_fails(Reader&, Writer& out) {
  write_answer(out, 7, LineEnd::yes);
  throw Failure("too late");
}
// Throws std::out_of_range, which is none of the accepted kinds: Failure, std::bad_alloc, or
// std::length_error with the text kLengthError.
void indexes_out_of_range(Reader&, Writer&) { (void)std::string("x").at(5); }
// The accepted type with another text, so a check on the type alone would miss it.
void other_length_error(Reader&, Writer&) { throw std::length_error("vector::reserve"); }
void two_line_reason(Reader&, Writer&) { throw Failure("first\nsecond"); }
void empty_reason(Reader&, Writer&) { throw Failure(""); }

TEST(FuzzHarness, CatchesEveryBreachOfTheErrorPolicy) {
  const struct {
    Program program;
    std::string fragment;
  } cases[] = {
      {with_line_end(answers_7_bare), "lacks its line end"},
      {without_line_end(answers_7), "not one decimal integer"},  // "7\n" is two lines
      {with_line_end(silent), "without writing an answer"},
      {with_line_end(answers_then_fails), "failed after writing the answer"},
      {with_line_end(indexes_out_of_range), "unexpected exception"},
      {with_line_end(other_length_error), "unexpected text"},
      {with_line_end(two_line_reason), "spans lines"},
      {with_line_end(empty_reason), "without a reason"},
  };
  // Looks for a fragment, so the rest of the wording may change. A breach that goes unnoticed
  // gives an empty problem, which contains no fragment and fails the test.
  for (const auto& c : cases) {
    const std::string problem = check(c.program);
    EXPECT_NE(problem.find(c.fragment), std::string::npos) << c.fragment << ": " << problem;
  }
}

void answers_minus_1(Reader&, Writer& out) { write_answer(out, -1, LineEnd::yes); }
void answers_minus_1_bare(Reader&, Writer& out) { write_answer(out, -1, LineEnd::no); }

// Each relation of the table is checked: on an input where every relation
// applies (acyclic, unit weights, climbing edges, k >= 1) the real programs
// agree (all answer 1), and a stand-in under either name that answers -1 is
// caught.
TEST(FuzzHarness, ChecksEveryRelationOfTheTable) {
  const std::string input = "3 2 2  1 2 1  2 3 1";
  for (const solvers::Relation& r : solvers::relations()) {
    const std::string relation = std::string(r.program) + " and " + std::string(r.with);
    for (const std::string_view name : {r.program, r.with}) {
      // The lookup is dereferenced at once, so every name in a relation must be that of a program.
      const Program& real = *solvers::find_program(name);
      EXPECT_EQ(fuzz::check(real, input, nullptr, {&r, 1}), "") << relation;
      // The copy keeps the real name, by which the relation finds its programs; only the entry
      // function changes.
      Program stand_in = real;
      // Keeps the line end the program promises, so that the format is right and the value -1
      // against 1 is the only thing left to report.
      stand_in.entry = real.line_end ? answers_minus_1 : answers_minus_1_bare;
      EXPECT_NE(fuzz::check(stand_in, input, nullptr, {&r, 1}).find(relation + " disagree"), std::string::npos)
          << relation << ", stand-in for " << name;
    }
  }
}

TEST(FuzzHarness, FormatOfAnAnswerIsExact) {
  const Program bare = without_line_end(answers_7_bare);
  // Each number has one spelling, so a leading zero, a plus sign or a blank is refused even where
  // the value is clear. "7\n" is bad only because this program promises no line end.
  for (const std::string bad : {"", "-", "07", "-0", "+7", " 7", "7 ", "7\n", "1e5", "7x"}) {
    EXPECT_NE(fuzz::format_problem(bare, {true, bad}), "") << bad;
  }
  for (const std::string good : {"0", "-1", "7", "2147483647", "-2147483648", "4000000000"}) {
    EXPECT_EQ(fuzz::format_problem(bare, {true, good}), "") << good;
  }
}

TEST(FuzzHarness, SkipsOnlyWhatTheHeaderMakesCostly) {
  // Judges from the program's name and the header that peek finds in the text; no solver runs.
  const auto skipped = [](const char* program, const char* input) {
    return fuzz::too_costly(program, fuzz::peek(input));
  };
  // Storage for 2^31 - 1 vertices before any triple.
  EXPECT_TRUE(skipped("hopheap", "2147483647 0 0"));
  // A negative m does not exempt a program whose storage is sized by n.
  EXPECT_TRUE(skipped("depthcheck", "1073741822 -1 0"));
  EXPECT_TRUE(skipped("cheapfirst", "2147483647 -5 3"));
  // Answered or refused before anything large is made.
  EXPECT_FALSE(skipped("hopsweep", "2147483647 0 2147483647"));
  // Here k >= n, which lexorders answers with -1 before doing any work.
  EXPECT_FALSE(skipped("lexorders", "2147483647 0 2147483647"));
  // Sized by m first, so m = -1 ends in the length error before n matters.
  EXPECT_FALSE(skipped("gatescan-capped", "2147483647 -1 0"));
  EXPECT_FALSE(skipped("hopheap", "-2147483648 0 0"));
  EXPECT_FALSE(skipped("subsettable", "31 0 0"));
  // With no number to read there is no cost to judge, and the input still goes to the program to
  // be refused.
  EXPECT_FALSE(skipped("hopheap", "x"));
  // The walk stops after n steps, however many k asks for.
  EXPECT_FALSE(skipped("cheapfirst", "3 1 2147483647  1 1 1"));
  // Exponential methods stay small.
  EXPECT_TRUE(skipped("lexorders", "12 0 3"));
  // With k = 3 below n the guard does not answer early. The pairs 8 and 12, then 16 and 20,
  // bracket the limit on n for each method.
  EXPECT_FALSE(skipped("lexorders", "8 0 3"));
  EXPECT_TRUE(skipped("subsettable", "20 0 3"));
  EXPECT_FALSE(skipped("subsettable", "16 0 3"));
}

}  // namespace
}  // namespace hop::test
