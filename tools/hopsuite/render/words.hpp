// The report in words: what each cell, verdict and problem says. Every
// renderer (table, CSV, JSON, page) takes its sentences from here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "hopsuite/audit/model.hpp"

namespace hopsuite::render {

// Why a run gave no answer: "failed: <reason>", "could not answer within
// the limits (<reason>)", "crash: <reason>".
std::string no_answer(const Outcome& o);

// One cell in words: "agrees (1: a walk exists)", "same value, no line end",
// "skipped: n = 40 > 20", ...
std::string note_text(const audit::Report& report, const audit::TestRecord& t, std::size_t program);

// A program's verdict as the table shows it: "killed by 01 02", "DISAGREES on 03", ...
std::string verdict_text(const audit::ProgramVerdict& v);

// A setter's solution against its expectation: "as expected (accepted)",
// "as expected (wrong_answer), WA on 02 05", "MISSED accepted: WA on 03",
// "MISSED wrong_answer: never WA".
std::string solution_text(const audit::SolutionVerdict& v);

// The time limit and its margins, one line each; empty when there is
// neither a limit nor a run to suggest one.
std::vector<std::string> time_limit_lines(const audit::TimeLimit& t);

// "LINE:COL: message" per kept problem, then "... and N more problems".
std::vector<std::string> problem_lines(const audit::TestRecord& t);

}  // namespace hopsuite::render
