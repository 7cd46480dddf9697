// hopsuite dot: an input as a Graphviz graph, an optimal k-hop walk highlighted.
#include <CLI/CLI.hpp>

#include <charconv>
#include <memory>
#include <set>

#include "best_walk.hpp"
#include "commands.hpp"
#include "suite.hpp"
#include "text.hpp"
#include "validate.hpp"

namespace hopsuite {

namespace {

// Draws a problem and one optimal walk as Graphviz text. The callback in add_dot reads and checks
// the input, refuses what cannot be drawn, finds the walk with best_walk and holds its bottleneck
// against hopheap's answer before render writes anything. render relies on those checks: it takes
// a problem to be present and its edges' ends to lie within 1 to n. Violations that do not prevent
// drawing end up as comments in the graph. The colour carries its own quotes because it is pasted
// into attribute lists as it stands.
constexpr const char* kPathColor = "\"#d62728\"";

std::string node(std::int32_t v) { return "\"" + std::to_string(v) + "\""; }

// Quotes text for an attribute. A quote or backslash gets a backslash before it, and a real line
// break becomes the two characters \n, which Graphviz shows as a new line in the label.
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

// hopheap's answer as a number, to hold the drawn walk against it.
bool hopheap_answer(const std::string& input, std::int64_t& answer) {
  const Outcome o = run_in_memory(reference_program(), input);
  if (!o.ok()) return false;
  // from_chars stops after the number, so a line end behind it does no harm; empty or non-numeric
  // output gives an error and false.
  const auto r = std::from_chars(o.out.data(), o.out.data() + o.out.size(), answer);
  return r.ec == std::errc();
}

// walk.edges holds indices into p.edges in walking order; a negative bottleneck means that no walk
// exists.
std::string render(const std::string& name, const Checked& c, const BestWalk& walk) {
  const Problem& p = *c.problem;
  std::string walk_text = "1";
  // Only the far end is added, since each edge starts where the last one ended: edges 1 to 3 and 3
  // to 2 give 1 -> 3 -> 2.
  for (const std::size_t i : walk.edges) walk_text += " -> " + std::to_string(p.edges[i].v);
  const std::string title =
      walk.bottleneck < 0
          ? "k = " + std::to_string(p.k) + ": no walk of exactly " + std::to_string(p.k) +
                " hops from vertex 1 (answer -1)"
          : "k = " + std::to_string(p.k) + ": bottleneck " + std::to_string(walk.bottleneck) +
                " along " + walk_text;

  std::string s = "// hopsuite dot: " + name + "\n";
  s += "// n = " + std::to_string(p.n) + ", m = " + std::to_string(p.edges.size()) + "; " + title + "\n";
  for (const Violation& v : c.violations) {
    s += "// warning: " + std::to_string(v.at.line) + ":" + std::to_string(v.at.column) + ": " +
         v.message + "\n";
  }
  s += "digraph hop {\n";
  s += "  graph [rankdir=LR, labelloc=t, label=" + dot_label(title) + "];\n";
  s += "  node [shape=circle];\n";
  // Vertex 1 belongs to every walk, even one of no hops. When there is no walk it is still in the
  // set, so the colouring below also tests the bottleneck.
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
    // An edge used on the second and fifth hop is labelled hop 2, 5.
    hops[i] += (hops[i].empty() ? "hop " : ", ") + std::to_string(h + 1);
    // Negative weights count as 0 here: on a walk with weights -3 and -1 the bottleneck is 0 and
    // its first edge is marked. The flag stops later edges of equal weight from being marked too.
    if (!marked && std::max(p.edges[i].w, 0) == walk.bottleneck) {
      hops[i] += " (bottleneck)";
      marked = true;
    }
  }
  for (std::size_t i = 0; i < p.edges.size(); ++i) {
    const Triple& e = p.edges[i];
    std::string attrs = "label=" + dot_label(std::to_string(e.w) + (hops[i].empty() ? "" : "\n" + hops[i]));
    if (!hops[i].empty()) {
      attrs += std::string(", color=") + kPathColor + ", fontcolor=" + kPathColor + ", penwidth=2.5";
    }
    s += "  " + node(e.u) + " -> " + node(e.v) + " [" + attrs + "];\n";
  }
  s += "}\n";
  return s;
}

}  // namespace

void add_dot(CLI::App& app, int& status) {
  auto file = std::make_shared<std::string>("-");
  CLI::App* cmd = app.add_subcommand("dot", "draw an input as a Graphviz graph with an optimal walk");
  cmd->footer(wrap(
      "Write an input as a Graphviz graph (for example: hopsuite dot test.in | dot -Tsvg > "
      "test.svg), with an optimal walk of exactly k hops from vertex 1 highlighted; its "
      "bottleneck equals hopheap's answer. Inputs outside the data model are drawn as long as "
      "their numbers and vertex numbers can be read; their problems appear as comments."));
  cmd->add_option("file", *file, "input file; - or none for standard input");
  cmd->callback([file, &status] {
    const std::string name = display_name(*file);
    const std::string input = read_input(*file);
    const Checked c = check_input(input, {}, 20);
    // Violations alone do not stop the drawing; it takes an unreadable problem or one without
    // vertices.
    if (!c.problem || c.problem->n < 1) {
      std::string why = c.violations.empty() ? "cannot read the input" : c.violations.front().message;
      if (!c.violations.empty()) {
        why = std::to_string(c.violations.front().at.line) + ":" +
              std::to_string(c.violations.front().at.column) + ": " + why;
      }
      throw Trouble("dot: " + name + ": cannot draw: " + why);
    }
    if (c.problem->n > 100'000 || c.problem->edges.size() > 1'000'000) {
      throw Trouble("dot: " + name + ": too large to draw (more than 100000 vertices or 1000000 edges)");
    }
    // Graphviz would silently create a node for an end outside 1 to n, one that the list of
    // vertices lacks.
    for (const Triple& e : c.problem->edges) {
      if (e.u < 1 || e.u > c.problem->n || e.v < 1 || e.v > c.problem->n) {
        throw Trouble("dot: " + name + ": cannot draw an edge " + std::to_string(e.u) + " -> " +
                      std::to_string(e.v) + " with n = " + std::to_string(c.problem->n));
      }
    }
    BestWalk walk;
    try {
      walk = best_walk(*c.problem);
    } catch (const std::length_error&) {
      throw Trouble("dot: " + name + ": too large to draw ((k + 1) x n above 2^27)");
    }
    std::int64_t answer = 0;
    // A mismatch stops the command before any graph is written. When hopheap gives no usable
    // answer there is nothing to compare, and the walk is drawn unchecked.
    if (hopheap_answer(input, answer) && answer != walk.bottleneck) {
      throw Trouble("dot: " + name + ": the drawn walk has bottleneck " +
                    std::to_string(walk.bottleneck) + " but hopheap answers " + std::to_string(answer));
    }
    emit(render(name, c, walk));
    status = kDone;
  });
}

}  // namespace hopsuite
