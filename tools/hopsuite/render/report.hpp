// The renderers of an audit or a run: the tables on standard output, CSV and
// the JSON document (one writer for audit --json and run --format json).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "hopsuite/audit/audit.hpp"

namespace hopsuite::audit {

// One row per program, then the problems per test and the outcome.
std::string table(const Report& report);

// hopsuite run's table: one section per input (answer, line end, outcome,
// time, memory and the cell's note per program), then the table above.
std::string run_table(const Report& report);

// One row per input and program, with the program's verdict on every row.
std::string csv(const Report& report);

// The document with the agreed field names (see the README's audit section).
nlohmann::json to_json(const Report& report);

// How a program's answer shows in a sentence: its tokens, quoted when odd.
std::string shown_answer(const std::string& out);

}  // namespace hopsuite::audit
