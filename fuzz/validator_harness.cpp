// The validator's fuzz check: what `hopsuite check` accepts must be read
// the same way by hopheap.
#include "fuzz/validator_harness.hpp"

#include "fuzz/harness.hpp"
#include "hopsuite/input/problem.hpp"

namespace hop::fuzz {

namespace {

// Whether every number the programs read parsed as a 32-bit integer.
bool numbers_read(const hopsuite::input::Checked& c) {
  if (!c.n || !c.m || !c.k) return false;
  // A negative m asks for no triples, so the three header numbers are enough; otherwise the
  // presence of the problem stands for the triples having parsed.
  return *c.m < 0 || c.problem.has_value();
}

bool in_file_order(const hopsuite::input::Checked& c) {
  for (std::size_t i = 1; i < c.violations.size(); ++i) {
    const auto& a = c.violations[i - 1].at;
    const auto& b = c.violations[i].at;
    if (b.line < a.line || (b.line == a.line && b.column < a.column)) return false;
  }
  return true;
}

bool same_problem(const hopsuite::input::Problem& a, const hopsuite::input::Problem& b) {
  // The sizes must match before the loop, which indexes both lists by the length of the first.
  // Edges are compared in order, so a reordered list is another problem.
  if (a.n != b.n || a.k != b.k || a.edges.size() != b.edges.size()) return false;
  for (std::size_t i = 0; i < a.edges.size(); ++i) {
    const auto &x = a.edges[i], &y = b.edges[i];
    if (x.u != y.u || x.v != y.v || x.w != y.w) return false;
  }
  return true;
}

}  // namespace

std::string check_validator(std::string_view input, const Validator& validate) {
  // The two arms differ in type, so the result is a temporary Validator, kept alive to the end of
  // the function by the reference.
  const Validator& check = validate ? validate : [](std::string_view text) { return hopsuite::input::check_input(text); };
  static const solvers::Program& hopheap = *solvers::find_program("hopheap");
  const hopsuite::input::Checked c = check(input);
  if (c.valid() != c.violations.empty()) return "the verdict and the listed problems disagree";
  if (c.violations.size() > c.total) return "more problems listed than counted";
  if (!in_file_order(c)) return "the problems are not listed in file order";
  // Must come before the round trip below, which dereferences the problem of a valid input.
  if (c.valid() && !c.problem) return "a valid input without the problem it describes";

  // Written out from what was read, and read again.
  std::string again;
  if (c.valid()) {
    again = hopsuite::input::to_text(*c.problem);
    const hopsuite::input::Checked c2 = check(again);
    if (!c2.valid()) return "valid, but not once written out again: " + again;
    if (!c2.problem || !same_problem(*c.problem, *c2.problem)) return "another problem once written out again";
  }

  // The checks above do not run hopheap, so they also cover inputs too costly for it.
  if (too_costly(hopheap.name, peek(input))) return "";
  std::string problem;
  const Ending answer = run(hopheap, input, problem);
  if (!problem.empty()) return "hopheap: " + problem;
  if (c.valid() && !answer.ok) return "called valid, but hopheap fails: " + answer.text;
  // An input that is readable but not valid may end either way in hopheap; neither ending is
  // reported.
  if (!numbers_read(c) && answer.ok) return "could not read the numbers, but hopheap answers " + answer.text;
  if (c.valid()) {
    const Ending answer2 = run(hopheap, again, problem);
    if (!problem.empty()) return "hopheap: " + problem;
    if (!answer2.ok || answer2.text != answer.text) return "hopheap answers otherwise once written out again";
  }
  return "";
}

}  // namespace hop::fuzz
