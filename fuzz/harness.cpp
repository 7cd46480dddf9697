// The fuzz harness: runs a program in memory, checks the error policy, and
// checks the relations of the table of programs (see harness.hpp).
#include "fuzz/harness.hpp"

#include "hop/arc_lists.hpp"
#include "solvers/meaning.hpp"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <typeinfo>

namespace hop::fuzz {

namespace {

using solvers::Program;

// Bounds of one iteration, applied to each method's costs. Containers sized
// from the header are created before the triples arrive, so their header
// values are bounded even when the input is short.
constexpr std::int64_t kMaxVertices = 100'000;
constexpr std::int64_t kMaxHeaderEdges = std::int64_t{1} << 20;
constexpr double kMaxSteps = 20'000'000;
constexpr double kMaxBytes = 1 << 24;
constexpr std::int64_t kMaxNegativeTotalHops = 16;  // re-expansions under negative sums

bool any_negative_weight(const Peek& p) {
  return std::any_of(p.edges.begin(), p.edges.end(), [](const Edge& e) { return e.weight < 0; });
}

// Inside the data model: 1 <= n, 0 <= m, 0 <= k, every vertex number 1..n.
bool in_model(const Peek& p) {
  if (!p.header_read || !p.complete || p.header.n < 1 || p.header.m < 0 || p.header.k < 0) return false;
  return std::all_of(p.edges.begin(), p.edges.end(), [&](const Edge& e) {
    return is_vertex(e.from, p.header.n) && is_vertex(e.to, p.header.n);
  });
}

bool all_edges(const Peek& p, bool (*test)(const Edge&)) { return std::all_of(p.edges.begin(), p.edges.end(), test); }

// The caller has checked the vertices.
bool acyclic(const Peek& p) {
  ArcLists arcs;
  arcs.build(static_cast<std::size_t>(p.header.n), p.edges.size(), [&](std::size_t i) { return p.edges[i].from; },
             [&](std::size_t i) { return p.edges[i].to; });
  return arcs.acyclic();
}

// What the relations ask of the input.
solvers::InputFacts facts_of(const Peek& p) {
  solvers::InputFacts f;
  f.n = p.header.n;
  f.k = p.header.k;
  f.in_model = in_model(p);
  if (!f.in_model) return f;
  f.acyclic = acyclic(p);
  f.below_inf = all_edges(p, [](const Edge& e) { return e.weight < INF; });
  f.nonnegative = all_edges(p, [](const Edge& e) { return e.weight >= 0; });
  f.unit_weights = all_edges(p, [](const Edge& e) { return e.weight == 1; });
  f.increasing = all_edges(p, [](const Edge& e) { return e.from < e.to; });
  return f;
}

std::string describe(const Ending& o) {
  return (o.ok ? "answer \"" : "failure \"") + o.text + "\"";
}

solvers::Said said(const Ending& o) { return {o.ok, o.text}; }

}  // namespace

Peek peek(std::string_view input) {
  Peek p;
  Reader in(input);
  try {
    p.header = read_header(in);
    p.header_read = true;
    read_edges(in, p.header, [&](const Edge& e, std::int32_t) { p.edges.push_back(e); });
    p.complete = true;
  } catch (const Failure&) {
    // The program meets the same malformed or missing number.
  }
  return p;
}

bool too_costly(const Program& program, const Peek& p) {
  if (!p.header_read) return false;  // fails at once
  const solvers::MethodTraits& method = solvers::traits(program.method);
  const std::int64_t n = p.header.n, m = p.header.m, k = p.header.k;
  // Containers sized from the header before any triple.
  const bool sized = method.sized_by_header && n >= 0 && !(method.refuses_negative_m && m < 0);
  if (sized && (n > kMaxVertices || m > kMaxHeaderEdges)) return true;
  // The work itself, once every triple is read, unless the program fails or
  // its guard answers first.
  if (!p.complete || n < 0 || (method.refuses_negative_m && m < 0)) return false;
  if (method.hop_guard && k >= n) return false;
  if (method.refuses_n_above != 0 && n > method.refuses_n_above) return false;
  if (!solvers::within_limit(solvers::max_n(program.method), n, k)) return true;
  const solvers::Size size = solvers::size_of(static_cast<double>(n), static_cast<double>(p.edges.size()),
                                              static_cast<double>(std::max<std::int64_t>(k, 0)));
  if (method.steps(size) > kMaxSteps || method.bytes(size) > kMaxBytes) return true;
  return method.negative_sums_reexpand && k > kMaxNegativeTotalHops && any_negative_weight(p);
}

bool too_costly(std::string_view program, const Peek& p) {
  const Program* known = solvers::find_program(program);
  return known != nullptr && too_costly(*known, p);
}

Ending run(const Program& program, std::string_view input, std::string& problem) {
  Reader in(input);
  Writer out;
  Ending o;
  const auto fail = [&](std::string reason) {
    if (out.written()) problem = "failed after writing the answer \"" + out.text() + "\": " + reason;
    o.ok = false;
    o.text = std::move(reason);
  };
  try {
    program.entry(in, out);
    if (!out.written()) {
      problem = "returned without writing an answer";
      fail("no answer was written");
    } else {
      o.ok = true;
      o.text = out.text();
    }
  } catch (const Failure& e) {
    fail(e.what());
  } catch (const std::length_error& e) {
    if (std::string_view(e.what()) != kLengthError) {
      problem = std::string("length error with an unexpected text: ") + e.what();
    }
    fail(e.what());
  } catch (const std::bad_alloc&) {
    fail("cannot allocate memory");
  } catch (const std::exception& e) {
    problem = std::string("unexpected exception ") + typeid(e).name() + ": " + e.what();
    fail(e.what());
  }
  return o;
}

std::string format_problem(const Program& program, const Ending& o) {
  if (!o.ok) {
    if (o.text.empty()) return "failure without a reason";
    if (o.text.find_first_of("\n\r") != std::string::npos) return "reason spans lines: " + o.text;
    return "";
  }
  std::string_view s = o.text;
  if (program.line_end) {
    if (s.empty() || s.back() != '\n') return "answer lacks its line end: " + describe(o);
    s.remove_suffix(1);
  }
  std::string_view digits = s;
  if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
  const bool decimal = !digits.empty() && digits.size() <= 20 &&
                       std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!decimal) return "answer is not one decimal integer: " + describe(o);
  if (digits.size() > 1 && digits.front() == '0') return "answer has a leading zero: " + describe(o);
  if (s == "-0") return "answer is -0";
  return "";
}

std::string check(const Program& program, std::string_view input, bool* skipped,
                  std::span<const solvers::Relation> relations) {
  const Peek p = peek(input);
  if (skipped) *skipped = false;
  if (too_costly(program, p)) {
    if (skipped) *skipped = true;
    return "";
  }
  const std::string name(program.name);
  std::string problem;
  const Ending mine = run(program, input, problem);
  if (!problem.empty()) return name + ": " + problem;
  if (std::string f = format_problem(program, mine); !f.empty()) return name + ": " + f;

  std::optional<solvers::InputFacts> facts;  // found once, when a relation asks
  for (const solvers::Relation& r : relations) {
    if (r.program != program.name && r.with != program.name) continue;
    const Program& other = *solvers::find_program(r.program == program.name ? r.with : r.program);
    if (too_costly(other, p)) continue;
    if (!facts) facts = facts_of(p);
    if (!solvers::holds(r, *facts)) continue;
    const Ending theirs = run(other, input, problem);
    if (!problem.empty()) return std::string(other.name) + ": " + problem;
    const Ending& first = r.program == program.name ? mine : theirs;
    const Ending& second = r.program == program.name ? theirs : mine;
    if (!solvers::agree(r.agreement, said(first), said(second))) {
      return std::string(r.program) + " and " + std::string(r.with) + " disagree: " + describe(first) +
             " vs " + describe(second);
    }
  }
  return "";
}

}  // namespace hop::fuzz
