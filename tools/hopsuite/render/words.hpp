// The report in words: what each cell, verdict and problem says, and the
// names the JSON document and the page give each kind. Every renderer
// (table, CSV, JSON, page) takes its sentences and names from here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/audit/model.hpp"

namespace hopsuite::render {

// The names the JSON document uses for an answer file's status, a cell of
// the kill matrix and a run's fault ("" for none).
std::string_view answer_status_name(audit::AnswerStatus s);  // "right", "untidy", "wrong", ...
std::string_view cell_name(audit::Cell c);                   // "reference", "not held", "kills", ...
std::string_view fault_name(audit::Fault f);                 // "wrong answer", "time limit", ...

// Why a run gave no answer: "failed: <reason>", "could not answer within
// the limits (<reason>)", "crash: <reason>".
std::string no_answer(const Outcome& o);

// One cell in words: "agrees (1: a walk exists)", "same value, no line end",
// "skipped: n = 40 > 20", ...
std::string note_text(const audit::Report& report, const audit::TestRecord& t, std::size_t program);

// A program's verdict by name: "agrees", "killed", "survives", ...
std::string_view verdict_name(audit::Verdict v);

// A program's verdict as the table shows it: "killed by 01 02", "DISAGREES on 03", ...
std::string verdict_text(const audit::ProgramVerdict& v);

// A judge's verdict on one run: "AC", "WA", "RTE", "TLE", "MLE", "OLE", "JE"; "" for none.
std::string_view judged_name(audit::Judged j);

// A setter's solution against its expectation: "as expected (accepted)",
// "as expected (wrong_answer), WA on 02 05", "MISSED accepted: WA on 03",
// "MISSED wrong_answer: never WA".
std::string solution_text(const audit::SolutionVerdict& v);

// The same for the report's solution `s`; a miss the package's checker
// judged adds its message, shortened: "... WA on 02 (permitted AC) (checker:
// expected 4, got 5)".
std::string solution_text(const audit::Report& report, std::size_t s);

// What the package's checker said of the run where its word gave the
// verdict (a wrong answer, or its own failure); empty elsewhere.
std::string checker_word(const audit::Run& run);

// What the package's checker said, on one line of at most 60 bytes, quoted
// and escaped when it is not printable ASCII.
std::string short_message(const std::string& message);

// A hole's kind by name: "accepts-invalid-probe", "rejects-right-output", ...
std::string_view hole_kind_name(audit::HoleKind k);

// A hole's kind in words: "accepts an invalid input", "rejects a right output", "fails".
std::string hole_kind_text(audit::HoleKind k);

// Where a hole is, by its kind: "probe for group secret/g1", "test 03",
// "case data/invalid_input/loop.in"; empty when the hole says nowhere.
std::string hole_where_text(const audit::Hole& h);

// What a package's program was given and how it answered: "accepts 5 of 5
// tests; rejects 41 of 41 invalid inputs; ..."
std::string program_counts_text(const audit::ProgramReport& p);

// "3 holes in the package's validators and checker"; empty when there is none.
std::string holes_text(const audit::Report& report);

// Who judges what when the package's checker judges the solutions; empty when it does not.
std::string checker_judges_text(const audit::Report& report);

// What set the time limit: "--time-limit", "problem.yaml", ...; "" for none.
std::string_view time_from_name(audit::TimeFrom f);

// The time limit and its margins, one line each; empty when there is
// neither a limit nor a run to suggest one.
std::vector<std::string> time_limit_lines(const audit::TimeLimit& t);

// "LINE:COL: message" per kept problem, then "... and N more problems".
std::vector<std::string> problem_lines(const audit::TestRecord& t);

}  // namespace hopsuite::render
