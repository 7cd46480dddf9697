// A problem as a Graphviz graph with an optimal walk highlighted. Laying
// it out as SVG starts dot, which is done outside (audit/drawings.hpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/render/best_walk.hpp"
#include "hopsuite/input/problem.hpp"

namespace hopsuite::render {

// "k = 2: bottleneck 7 along 1 -> 2 -> 3", or why there is no walk.
std::string walk_title(const input::Problem& p, const BestWalk& walk);

// The graph in the DOT language; `comments` go first, one "// " line each.
// Every vertex number must lie in 1 to n.
std::string dot_graph(const input::Problem& p, const BestWalk& walk, const std::vector<std::string>& comments);

}  // namespace hopsuite::render
