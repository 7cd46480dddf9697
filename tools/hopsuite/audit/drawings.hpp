// Graphviz's dot run on the graphs a page draws: the one step of making a
// page that starts a process, done before the page is rendered.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace hopsuite::audit {

struct Svg {
  std::string svg;      // from "<svg" to "</svg>", nothing before or after
  std::string trouble;  // why there is no drawing
  bool ok() const { return trouble.empty(); }
};

// Lays out a DOT text with `dot -Tsvg`, started without a shell and stopped
// after `seconds`. Only a drawing of shapes and text comes back.
Svg svg_of(const std::string& dot_executable, const std::string& dot_text, double seconds);

// Every DOT text laid out, under the same keys; `seconds` per drawing.
std::map<std::size_t, Svg> drawings(const std::string& dot_executable, const std::map<std::size_t, std::string>& graphs,
                                    double seconds = 10);

}  // namespace hopsuite::audit
