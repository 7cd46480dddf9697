// The audit as one self-contained HTML page: the kill matrix, the facts of
// each test, each program's largest time and memory, and drawings of the
// small tests. The page loads nothing and runs no script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "hopsuite/audit/drawings.hpp"
#include "hopsuite/audit/model.hpp"

namespace hopsuite::render {

struct PageOptions {
  // The drawing of each test the page draws, by its index in the report's
  // tests, laid out beforehand from page_graphs; none when Graphviz's dot
  // was not found, and the page says so.
  std::optional<std::map<std::size_t, audit::Svg>> drawings;
  std::int32_t max_drawn_n = 30;
  std::size_t max_drawn_m = 60;
};

// Whether the page draws a test: its problem kept, with 1 to max_drawn_n
// vertices, at most max_drawn_m edges, and every edge between them.
bool page_draws(const audit::TestRecord& test, const PageOptions& options);

// The Graphviz text of every test the page draws, by its index in the
// report's tests: what to lay out for PageOptions::drawings.
std::map<std::size_t, std::string> page_graphs(const audit::Report& report, const PageOptions& options);

// The page of a report. Tests whose problem the report kept are drawn.
std::string audit_page(const audit::Report& report, const PageOptions& options);

// Text made safe for HTML text and attribute values; control characters
// other than tab and line end, and bytes that are not UTF-8, become U+FFFD.
std::string html_escaped(std::string_view text);

}  // namespace hopsuite::render
