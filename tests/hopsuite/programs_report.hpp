// A package audit in memory whose own validators and checker have holes:
// what the terminal report, the JSON document and the page are checked on.
#pragma once

#include <string>

#include "report_package.hpp"
#include "hopsuite/audit/audit.hpp"

namespace hop::test {

// One test (secret/g1/01) and one solution of the setter's, expected to be
// accepted, whose wrong answer the package's checker judges; a validator
// with two holes (one input with a run of blanks, one message with a
// control byte), a checker with one, and a .ctd validator hopsuite does
// not run.
inline hopsuite::audit::Report programs_report() {
  namespace audit = hopsuite::audit;
  using hopsuite::package::Convention;
  using hopsuite::package::ProgramKind;
  const std::string input = "3 2 2\n1 2 5\n2 3 7\n";
  audit::TestRecord t;
  t.files = {"secret/g1/01", "data/secret/g1/01.in", "data/secret/g1/01.ans", "secret/g1", false};
  audit::validate(t, input, {}, 30, 60);
  t.answer_bytes = "7\n";
  for (const auto& p : solvers::all_programs()) {
    audit::Run run;
    run.outcome = hopsuite::outcome_in_memory(p, input);
    t.runs.push_back(run);
  }
  audit::Run mine;
  mine.outcome.kind = hopsuite::OutcomeKind::answer;
  mine.outcome.out = "8\n";
  mine.checker = audit::CheckerSaid{audit::Judged::wrong_answer, "expected 7, got 8\nsee the feedback\n"};
  t.solution_runs = {mine};

  audit::Report r;
  package_of(r).path = "pkg";
  package_of(r).layout = hopsuite::package::Layout::package;
  r.tests = {t};
  audit::SolutionVerdict off;
  off.name = "submissions/accepted/off.cpp";
  r.solutions = {off};

  audit::ProgramReport strict;
  strict.program = {ProgramKind::input_validator, Convention::open_format,
                    "input_validators/strict", "strict"};
  strict.built = "C++ from the folder";
  strict.tests = strict.tests_accepted = 1;
  strict.invalid_given = 41;
  strict.invalid_rejected = 40;
  strict.valid_given = 6;
  strict.valid_accepted = 5;
  strict.seconds = 0.42;
  strict.holes = {
      {audit::HoleKind::accepts_invalid_probe, "two-blanks", "one blank between numbers", "secret/g1",
       "3 2 2\n1 2   5\n2 3 7\n", "", "", "exit status 42"},
      {audit::HoleKind::rejects_valid_probe, "n-at-max", "n = 20, the group's largest", "", "20 0 0\n", "", "",
       "n too large\x1b[31m"},
  };
  audit::ProgramReport checker;
  checker.program = {ProgramKind::checker, Convention::testlib, "output_validator", "output_validator"};
  checker.built = "C++";
  checker.right_given = checker.right_accepted = 15;
  checker.wrong_given = 38;
  checker.wrong_rejected = 37;
  checker.judged = 1;
  checker.holes = {
      {audit::HoleKind::accepts_wrong_output, "reference + 1", "", "secret/g1/01", "", "8\n", "7\n", "ok"}};
  audit::ProgramReport ctd;
  ctd.program = {ProgramKind::input_validator, Convention::open_format, "input_validators/extra.ctd",
                 "extra", "a ctd validator: hopsuite does not run that language"};
  ctd.not_run = *ctd.program.not_run;
  r.package_programs = {strict, checker, ctd};
  r.checker_judges = true;
  audit::judge(r);
  return r;
}

}  // namespace hop::test
