// The renderers of an audit or a run: the tables on standard output, CSV and
// the JSON document (one writer for audit --json and run --format json).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "hopsuite/audit/audit.hpp"

namespace hopsuite::render {

// One row per program, then the problems per test and the outcome; with
// the setter's solutions, they and the time limit come first. No line is
// wider than `width` (0: one line per row however wide, for scripts).
std::string table(const audit::Report& report, std::size_t width = 0);

// hopsuite run's table: one section per input (answer, line end, outcome,
// time, memory and the cell's note per program), then the table above.
std::string run_table(const audit::Report& report, std::size_t width = 0);

// The width the report fits: COLUMNS when it is a number, else the
// terminal's on standard output, else 120; never more than 160 nor less
// than 40.
std::size_t report_width();

// The version of the JSON document's fields; raised when a field changes
// its meaning or goes away (new fields may come without it).
constexpr int kJsonSchemaVersion = 1;

// One row per input and program, with the program's verdict on every row.
std::string csv(const audit::Report& report);

// The document with the agreed field names (see the README's audit section).
nlohmann::json to_json(const audit::Report& report);

// How a program's answer shows in a sentence: its tokens, quoted when odd.
std::string shown_answer(const std::string& out);

}  // namespace hopsuite::render
