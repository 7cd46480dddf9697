// Graphviz text for a problem with its optimal walk.
#include "hopsuite/render/drawing.hpp"

#include <algorithm>
#include <set>

namespace hopsuite::render {

namespace {

constexpr const char* kPathColor = "\"#d62728\"";

std::string node(std::int32_t v) {
  std::string s = "\"";
  s += std::to_string(v);
  s += '"';
  return s;
}

// Builds a quoted DOT string. Quotes and backslashes are escaped so they cannot end it early, and
// a line end becomes a backslash and an n, which Graphviz draws as a line break.
std::string dot_label(const std::string& text) {
  std::string s = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') s += '\\';
    if (c == '\n') {
      s += "\\n";
      continue;
    }
    s += c;
  }
  return s + "\"";
}

// A comment line may hold a file name; a line end in it must not end the comment.
std::string comment_line(std::string_view text) {
  std::string s = "// ";
  for (const char c : text) s += (c == '\n' || c == '\r') ? ' ' : c;
  return s + "\n";
}

}  // namespace

std::string walk_title(const input::Problem& p, const BestWalk& walk) {
  if (walk.bottleneck < 0) {
    return "k = " + std::to_string(p.k) + ": no walk of exactly " + std::to_string(p.k) +
           " hops from vertex 1 (answer -1)";
  }
  // The edges are in hop order, so the end of each one is enough to spell the walk; with k = 0 it
  // is just "1".
  std::string along = "1";
  for (const std::size_t i : walk.edges) along += " -> " + std::to_string(p.edges[i].v);
  return "k = " + std::to_string(p.k) + ": bottleneck " + std::to_string(walk.bottleneck) + " along " + along;
}

std::string dot_graph(const input::Problem& p, const BestWalk& walk, const std::vector<std::string>& comments) {
  const std::string title = walk_title(p, walk);
  std::string s;
  for (const std::string& c : comments) s += comment_line(c);
  s += "digraph hop {\n";
  s += "  graph [rankdir=LR, labelloc=t, label=" + dot_label(title) + "];\n";
  s += "  node [shape=circle];\n";
  // Vertex 1 is in the set even when there is no walk, which is why the colouring below also
  // checks the bottleneck.
  std::set<std::int32_t> on_walk{1};
  for (const std::size_t i : walk.edges) on_walk.insert(p.edges[i].v);
  for (std::int32_t v = 1; v <= p.n; ++v) {
    std::string attrs;
    if (v == 1) attrs = "shape=doublecircle";
    if (on_walk.count(v) && walk.bottleneck >= 0) {
      attrs += std::string(attrs.empty() ? "" : ", ") + "color=" + kPathColor +
               ", style=filled, fillcolor=\"#fde0dd\", penwidth=2";
    }
    s += "  " + node(v) + (attrs.empty() ? "" : " [" + attrs + "]") + ";\n";
  }
  // Hop numbers per edge: a walk on a cycle may use an edge twice.
  std::vector<std::string> hops(p.edges.size());
  bool marked = false;
  for (std::size_t h = 0; h < walk.edges.size(); ++h) {
    const std::size_t i = walk.edges[h];
    // An edge used at hops 1 and 3 reads "hop 1, 3".
    hops[i] += (hops[i].empty() ? "hop " : ", ") + std::to_string(h + 1);
    // Negative weights count as 0, as in the walk's value: weights -5 and -2 give bottleneck 0,
    // and the first of the two edges is marked. Later hops that reach the same value stay
    // unmarked.
    if (!marked && std::max(p.edges[i].w, 0) == walk.bottleneck) {
      hops[i] += " (bottleneck)";
      marked = true;
    }
  }
  for (std::size_t i = 0; i < p.edges.size(); ++i) {
    const input::Triple& e = p.edges[i];
    // The weight comes first and any hop text goes on a second line, so weight 7 used at hop 2
    // shows 7 above "hop 2". The raw line end is turned into its escape by dot_label.
    std::string attrs = "label=" + dot_label(std::to_string(e.w) + (hops[i].empty() ? "" : "\n" + hops[i]));
    if (!hops[i].empty()) {
      attrs += std::string(", color=") + kPathColor + ", fontcolor=" + kPathColor + ", penwidth=2.5";
    }
    s += "  " + node(e.u) + " -> " + node(e.v) + " [" + attrs + "];\n";
  }
  s += "}\n";
  return s;
}

}  // namespace hopsuite::render
