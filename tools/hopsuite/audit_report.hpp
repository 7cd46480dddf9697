// The renderers of an audit: the table on standard output and the JSON
// document (also what run --format json writes).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "hopsuite/audit.hpp"

namespace hopsuite::audit {

// One row per program, then the problems per test and the outcome.
std::string table(const Report& report);

// The document with the agreed field names (see the README's audit section).
nlohmann::json to_json(const Report& report);

// How a program's answer shows in a sentence: its tokens, quoted when odd.
std::string shown_answer(const std::string& out);

}  // namespace hopsuite::audit
