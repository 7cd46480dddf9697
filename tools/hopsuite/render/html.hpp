// The audit as one self-contained HTML page: the kill matrix, the facts of
// each test, each program's largest time and memory, and drawings of the
// small tests. The page loads nothing and runs no script.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace hopsuite {

struct PageOptions {
  std::string dot;          // Graphviz's dot executable; empty: none, and the page says so
  double dot_seconds = 10;  // per drawing
  std::int32_t max_drawn_n = 30;
  std::size_t max_drawn_m = 60;
};

// `audit` is the document that `audit --json` writes. `inputs` maps a test's
// input file name (its "input" field) to the input's bytes; a test without
// one is not drawn. Fields missing from the document show as empty.
std::string audit_page(const nlohmann::json& audit, const std::map<std::string, std::string>& inputs,
                       const PageOptions& options);

// Text made safe for HTML text and attribute values; bytes that are not
// UTF-8 become U+FFFD.
std::string html_escaped(std::string_view text);

}  // namespace hopsuite
