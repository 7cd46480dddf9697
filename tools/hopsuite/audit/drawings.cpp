// SVG from the dot executable run under a time limit.
#include "hopsuite/audit/drawings.hpp"

#include "hopsuite/core/outcome.hpp"

namespace hopsuite::audit {

Svg svg_of(const std::string& dot_executable, const std::string& dot_text, double seconds) {
  Limits limits;
  limits.seconds = seconds;
  const Outcome r = run_supervised(dot_executable, "dot", dot_text, limits, {"-Tsvg"});
  if (r.kind == OutcomeKind::missing) return {"", r.reason};
  if (r.kind == OutcomeKind::failure) return {"", "dot failed: " + r.reason};
  if (!r.ok()) return {"", "dot: " + r.reason};
  // dot writes an XML prologue and comments before the element; a page
  // takes the element alone. Only a plain drawing goes into a page.
  const std::size_t begin = r.out.find("<svg");
  const std::size_t end = r.out.rfind("</svg>");
  if (begin == std::string::npos || end == std::string::npos || end < begin) {
    return {"", "dot wrote no SVG drawing"};
  }
  std::string svg = r.out.substr(begin, end + 6 - begin);
  for (const char* unwanted : {"<script", "<foreignObject", "href"}) {
    if (svg.find(unwanted) != std::string::npos) return {"", "dot's drawing holds more than shapes and text"};
  }
  return {std::move(svg), ""};
}

std::map<std::size_t, Svg> drawings(const std::string& dot_executable, const std::map<std::size_t, std::string>& graphs,
                                    double seconds) {
  std::map<std::size_t, Svg> svgs;
  for (const auto& [key, text] : graphs) svgs.emplace(key, svg_of(dot_executable, text, seconds));
  return svgs;
}

}  // namespace hopsuite::audit
