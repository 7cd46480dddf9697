// The fuzz harness: runs a program in memory, checks the error policy, and
// checks the relations of the table of programs (see harness.hpp).
#include "fuzz/harness.hpp"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <typeinfo>

namespace hop::fuzz {

namespace {

using solvers::Program;

// Bounds of one iteration. Containers sized from the header are created
// before the triples arrive, so their header values are bounded even when
// the input is short.
constexpr std::int64_t kMaxVertices = 100'000;
constexpr std::int64_t kMaxHeaderEdges = std::int64_t{1} << 20;
constexpr std::int64_t kMaxTableEntries = 4'000'000;
constexpr std::int64_t kMaxSteps = 20'000'000;
constexpr std::int64_t kMaxSubsetVertices = 16;     // 2^16 rows of 16 entries
constexpr std::int64_t kMaxOrderingVertices = 8;    // 7! = 5040 orderings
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

bool weights_in(const Peek& p, std::int32_t lo, std::int32_t hi) {
  return std::all_of(p.edges.begin(), p.edges.end(),
                     [&](const Edge& e) { return e.weight >= lo && e.weight <= hi; });
}

// Kahn's method over the parsed edges; the caller has checked the vertices.
bool acyclic(const Peek& p) {
  const auto n = static_cast<std::size_t>(p.header.n);
  std::vector<std::int32_t> indegree(n, 0);
  std::vector<std::vector<std::int32_t>> out(n);
  for (const Edge& e : p.edges) {
    out[static_cast<std::size_t>(e.from)].push_back(e.to);
    ++indegree[static_cast<std::size_t>(e.to)];
  }
  std::vector<std::int32_t> queue;
  for (std::size_t v = 0; v < n; ++v) {
    if (indegree[v] == 0) queue.push_back(static_cast<std::int32_t>(v));
  }
  for (std::size_t i = 0; i < queue.size(); ++i) {
    for (const std::int32_t v : out[static_cast<std::size_t>(queue[i])]) {
      if (--indegree[static_cast<std::size_t>(v)] == 0) queue.push_back(v);
    }
  }
  return queue.size() == n;
}

std::string describe(const Ending& o) {
  return (o.ok ? "answer \"" : "failure \"") + o.text + "\"";
}

// The digits of an answer, without the line end.
std::string digits(const Ending& o) {
  return !o.text.empty() && o.text.back() == '\n' ? o.text.substr(0, o.text.size() - 1) : o.text;
}

bool agree(solvers::Agreement how, const Ending& mine, const Ending& with) {
  using solvers::Agreement;
  switch (how) {
    case Agreement::identical:
      return mine.ok == with.ok && mine.text == with.text;
    case Agreement::line_end_only:
      // The copy without line end runs the same computation: same answer
      // digits, or the same failure.
      if (mine.ok != with.ok) return false;
      return mine.ok ? with.text == mine.text + "\n" : mine.text == with.text;
    case Agreement::same_answer:
      return mine.ok && with.ok && digits(mine) == digits(with);
    case Agreement::walk_exists:
      return mine.ok && with.ok && digits(mine) == (digits(with) == "-1" ? "-1" : "1");
  }
  return false;
}

bool holds(solvers::When when, const Peek& p) {
  using solvers::When;
  switch (when) {
    case When::always:
      return true;
    case When::walks_model:
      return in_model(p);
    case When::acyclic_model:
      return in_model(p) && weights_in(p, INT32_MIN, INF - 1) && acyclic(p);
    case When::simple_paths_model:
      return in_model(p) && weights_in(p, INT32_MIN, INF - 1);
    case When::unit_acyclic:
      return in_model(p) && weights_in(p, 1, 1) && acyclic(p);
    case When::unit_acyclic_hops:
      return in_model(p) && p.header.k >= 1 && weights_in(p, 1, 1) && acyclic(p);
    case When::increasing_edges:
      // The index-order scan is then a topological scan.
      return in_model(p) && p.header.k >= 1 && weights_in(p, 0, INF - 1) &&
             std::all_of(p.edges.begin(), p.edges.end(), [](const Edge& e) { return e.from < e.to; });
  }
  return false;
}

// A program with a size limit is held to nothing beyond it, unless the
// hop-count guard answers at once.
bool within_limit(const Program& program, const Peek& p) {
  return program.max_n == 0 || p.header.n <= program.max_n || p.header.k >= p.header.n;
}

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
  using solvers::Method;
  if (!p.header_read) return false;  // fails at once
  const std::int64_t n = p.header.n, m = p.header.m, k = p.header.k;
  const auto edges = static_cast<std::int64_t>(p.edges.size());
  switch (program.method) {
    case Method::heap_bottleneck:
    case Method::heap_total:
      if (n < 0) return false;  // fails before anything is sized
      if (n > kMaxVertices || m > kMaxHeaderEdges) return true;
      if (!p.complete || k >= n || k < 0) return false;  // ends early, the guard, or no table
      if ((k + 1) * n > kMaxTableEntries || k * (edges + 1) > kMaxSteps) return true;
      return program.method == Method::heap_total && k > kMaxNegativeTotalHops && any_negative_weight(p);
    case Method::sweep:
      if (m < 0 || !p.complete || k >= n || n <= 0) return false;  // fails, or the guard answers
      return n > kMaxVertices || std::max<std::int64_t>(k, 0) * (n + edges) > kMaxSteps;
    case Method::threshold_topo:
    case Method::threshold_index:
      if (m < 0 || n < 0) return false;  // sized by m, then n, before any triple
      return n > kMaxVertices || m > kMaxHeaderEdges;
    case Method::depth:
      if (n < 0) return false;  // a negative m only means no triple
      return n > kMaxVertices || m > kMaxHeaderEdges;
    case Method::subset_table:
      if (n < 0) return false;
      if (n > kMaxVertices || m > kMaxHeaderEdges) return true;
      if (!p.complete || k >= n || n >= 31) return false;  // the guard, or no row count
      return n > kMaxSubsetVertices;
    case Method::orderings:
      if (!p.complete || k >= n || n <= 1) return false;
      return n > kMaxOrderingVertices;
    case Method::greedy_walk:
      // The walk takes at most n steps, whatever k is.
      if (n < 0) return false;
      return n > kMaxVertices || m > kMaxHeaderEdges;
  }
  return false;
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

  for (const solvers::Relation& r : relations) {
    if (r.program != program.name && r.with != program.name) continue;
    const Program& a = *solvers::find_program(r.program);
    const Program& b = *solvers::find_program(r.with);
    const Program& other = r.program == program.name ? b : a;
    if (too_costly(other, p)) continue;
    if (r.when != solvers::When::always && (!within_limit(a, p) || !within_limit(b, p))) continue;
    if (!holds(r.when, p)) continue;
    const Ending theirs = run(other, input, problem);
    if (!problem.empty()) return std::string(other.name) + ": " + problem;
    const Ending& first = r.program == program.name ? mine : theirs;
    const Ending& second = r.program == program.name ? theirs : mine;
    if (!agree(r.agreement, first, second)) {
      return std::string(r.program) + " and " + std::string(r.with) + " disagree: " + describe(first) +
             " vs " + describe(second);
    }
  }
  return "";
}

}  // namespace hop::fuzz
