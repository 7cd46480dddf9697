// A problem as a Graphviz graph with an optimal walk highlighted, and that
// graph as SVG through Graphviz's dot command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/render/best_walk.hpp"
#include "hopsuite/input/problem.hpp"

namespace hopsuite {

// "k = 2: bottleneck 7 along 1 -> 2 -> 3", or why there is no walk.
std::string walk_title(const Problem& p, const BestWalk& walk);

// The graph in the DOT language; `comments` go first, one "// " line each.
// Every vertex number must lie in 1 to n.
std::string dot_graph(const Problem& p, const BestWalk& walk, const std::vector<std::string>& comments);

struct Svg {
  std::string svg;      // from "<svg" to "</svg>", nothing before or after
  std::string trouble;  // why there is no drawing
  bool ok() const { return trouble.empty(); }
};

// Lays out a DOT text with `dot -Tsvg`, started without a shell and stopped
// after `seconds`.
Svg svg_of(const std::string& dot_executable, const std::string& dot_text, double seconds);

}  // namespace hopsuite
