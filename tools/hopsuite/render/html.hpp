// The audit as one self-contained HTML page: the kill matrix, the facts of
// each test, each program's largest time and memory, and drawings of the
// small tests. The page loads nothing and runs no script.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hopsuite/audit/model.hpp"

namespace hopsuite {

struct PageOptions {
  std::string dot;          // Graphviz's dot executable; empty: none, and the page says so
  double dot_seconds = 10;  // per drawing
  std::int32_t max_drawn_n = 30;
  std::size_t max_drawn_m = 60;
};

// The page of a report. Tests whose problem the report kept are drawn.
std::string audit_page(const audit::Report& report, const PageOptions& options);

// Text made safe for HTML text and attribute values; control characters
// other than tab and line end, and bytes that are not UTF-8, become U+FFFD.
std::string html_escaped(std::string_view text);

}  // namespace hopsuite
