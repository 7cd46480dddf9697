// hopsuite dot: an input as a Graphviz graph, an optimal k-hop walk highlighted.
#include <CLI/CLI.hpp>

#include <charconv>
#include <memory>

#include "hopsuite/render/best_walk.hpp"
#include "hopsuite/cli/commands.hpp"
#include "hopsuite/cli/options.hpp"
#include "hopsuite/render/drawing.hpp"
#include "hopsuite/core/suite.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/input/validate.hpp"

namespace hopsuite::cli {

namespace {

// hopheap's answer as a number, to hold the drawn walk against it.
bool hopheap_answer(const std::string& input, std::int64_t& answer) {
  // Runs the reference program on the input in memory. False means the run failed or its output
  // does not start with a number that fits, and then `answer` must not be relied on.
  const Outcome o = outcome_in_memory(reference_program(), input);
  if (!o.ok()) return false;
  // Parsing stops at the first character that is not part of the number, so a line end after it
  // does no harm, and a minus sign is accepted, so an answer of -1 is read too.
  const auto r = std::from_chars(o.out.data(), o.out.data() + o.out.size(), answer);
  return r.ec == std::errc();
}

// Dereferences c.problem unchecked: the caller must have made sure that a problem was read.
std::string drawn(const std::string& name, const input::Checked& c, const render::BestWalk& walk) {
  const input::Problem& p = *c.problem;
  std::vector<std::string> comments = {
      "hopsuite dot: " + name,
      "n = " + std::to_string(p.n) + ", m = " + std::to_string(p.edges.size()) + "; " + render::walk_title(p, walk)};
  for (const input::Violation& v : c.violations) {
    comments.push_back("warning: " + std::to_string(v.at.line) + ":" + std::to_string(v.at.column) + ": " +
                       v.message);
  }
  return render::dot_graph(p, walk, comments);
}

}  // namespace

void add_dot(CLI::App& app, int& status) {
  struct DotOptions {
    std::string file = "-";
    std::uint64_t max_input_bytes = kDefaultMaxInputBytes;
  };
  auto o = std::make_shared<DotOptions>();
  CLI::App* cmd = app.add_subcommand("dot", "draw an input as a Graphviz graph with an optimal walk");
  cmd->footer(wrap(
      "Write an input as a Graphviz graph (for example: hopsuite dot test.in | dot -Tsvg > "
      "test.svg), with an optimal walk of exactly k hops from vertex 1 highlighted; its "
      "bottleneck equals hopheap's answer. Inputs outside the data model are drawn as long as "
      "their numbers and vertex numbers can be read; their problems appear as comments."));
  cmd->add_option("file", o->file, "input file; - or none for standard input");
  add_max_input_bytes_option(cmd, o->max_input_bytes);
  // The lambda holds its own shared_ptr, so the option values outlive add_dot; `status` is a
  // reference and must still exist when the command line is parsed.
  cmd->callback([o, &status] {
    const std::string name = display_name(o->file);
    const std::string input = read_input(o->file, o->max_input_bytes);
    // Default bounds, as no problem limits are given here; at most 20 violations are listed, and
    // these end up as warnings in the drawing.
    const input::Checked c = input::check_input(input, {}, 20);
    if (!c.problem || c.problem->n < 1) {
      std::string why = c.violations.empty() ? "cannot read the input" : c.violations.front().message;
      if (!c.violations.empty()) {
        why = std::to_string(c.violations.front().at.line) + ":" +
              std::to_string(c.violations.front().at.column) + ": " + why;
      }
      throw Trouble(name + ": cannot draw: " + why);
    }
    // Tested before the edge loop and the walk search, so neither starts on a huge graph; exactly
    // 100000 vertices still pass.
    if (c.problem->n > 100'000 || c.problem->edges.size() > 1'000'000) {
      throw Trouble(name + ": too large to draw (more than 100000 vertices or 1000000 edges)");
    }
    // A problem can be read and still hold vertex numbers outside 1 to n. With n = 3, an edge 2 ->
    // 4 stops the command here, before the walk search sees it.
    for (const input::Triple& e : c.problem->edges) {
      if (e.u < 1 || e.u > c.problem->n || e.v < 1 || e.v > c.problem->n) {
        throw Trouble(name + ": cannot draw an edge " + std::to_string(e.u) + " -> " +
                      std::to_string(e.v) + " with n = " + std::to_string(c.problem->n));
      }
    }
    render::BestWalk walk;
    try {
      walk = render::best_walk(*c.problem);
    } catch (const std::length_error&) {
      throw Trouble(name + ": too large to draw ((k + 1) x n above 2^27)");
    }
    std::int64_t answer = 0;
    // Without a readable answer from hopheap the comparison is skipped and the walk is still
    // drawn; a mismatch throws before anything is emitted.
    if (hopheap_answer(input, answer) && answer != walk.bottleneck) {
      throw Trouble(name + ": the drawn walk has bottleneck " +
                    std::to_string(walk.bottleneck) + " but hopheap answers " + std::to_string(answer));
    }
    emit(drawn(name, c, walk));
    status = kDone;
  });
}

}  // namespace hopsuite::cli
