#include "harness.hpp"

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

bool is(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool any_negative_weight(const Peek& p) {
  return std::any_of(p.edges.begin(), p.edges.end(), [](const Edge& e) { return e.weight < 0; });
}

// Inside the data model: 1 <= n, 0 <= m, 0 <= k, every vertex number 1..n.
bool in_model(const Peek& p) {
  if (!p.header || !p.complete || p.h.n < 1 || p.h.m < 0 || p.h.k < 0) return false;
  return std::all_of(p.edges.begin(), p.edges.end(), [&](const Edge& e) {
    return is_vertex(e.from, p.h.n) && is_vertex(e.to, p.h.n);
  });
}

bool weights_in(const Peek& p, std::int32_t lo, std::int32_t hi) {
  return std::all_of(p.edges.begin(), p.edges.end(),
                     [&](const Edge& e) { return e.weight >= lo && e.weight <= hi; });
}

// Kahn's method over the parsed edges; the caller has checked the vertices.
bool acyclic(const Peek& p) {
  const auto n = static_cast<std::size_t>(p.h.n);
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

std::string describe(const Outcome& o) {
  return (o.ok ? "answer \"" : "failure \"") + o.text + "\"";
}

// A pair of programs whose outcomes the definitions tie together on some
// inputs. `applies` says on which; `same` says whether the outcomes agree.
struct Relation {
  std::string_view a;
  std::string_view b;
  bool (*applies)(const Peek&);
  bool (*same)(const Outcome& a, const Outcome& b);
};

bool always(const Peek&) { return true; }

// The copy without line end runs the same computation: same answer digits,
// or the same failure.
bool same_but_line_end(const Outcome& ref, const Outcome& bare) {
  if (ref.ok != bare.ok) return false;
  return ref.ok ? ref.text == bare.text + "\n" : ref.text == bare.text;
}

bool identical(const Outcome& a, const Outcome& b) { return a.ok == b.ok && a.text == b.text; }

// Both answer, with the same digits (line ends may differ).
bool same_answer(const Outcome& a, const Outcome& b) {
  if (!a.ok || !b.ok) return false;
  const auto digits = [](const std::string& s) {
    return !s.empty() && s.back() == '\n' ? s.substr(0, s.size() - 1) : s;
  };
  return digits(a.text) == digits(b.text);
}

// Two exact reference methods over walks.
bool walks_model(const Peek& p) { return in_model(p); }

// Two exact methods over simple paths; they part on weights of INF or more.
bool simple_paths_model(const Peek& p) { return in_model(p) && weights_in(p, -2147483647 - 1, INF - 1); }

// Unit weights on an acyclic graph: depthcheck writes 1 exactly when a walk
// of k >= 1 hops exists, as the sweep does.
bool unit_acyclic(const Peek& p) {
  return in_model(p) && p.h.k >= 1 && weights_in(p, 1, 1) && acyclic(p);
}

// Every edge from a lower to a higher number and weights in 0..INF-1: the
// index-order scan is a topological scan and finds the exact answer, k >= 1.
bool increasing_edges(const Peek& p) {
  if (!in_model(p) || p.h.k < 1 || !weights_in(p, 0, INF - 1)) return false;
  return std::all_of(p.edges.begin(), p.edges.end(), [](const Edge& e) { return e.from < e.to; });
}

const Relation kRelations[] = {
    {"hopheap", "hopheap-bare", always, same_but_line_end},
    {"hopsweep", "hopsweep-bare", always, same_but_line_end},
    {"gatescan-allsources", "gatescan-blankfill", always, identical},
    {"hopheap", "hopsweep", walks_model, same_answer},
    {"subsettable", "lexorders", simple_paths_model, same_answer},
    {"depthcheck", "hopsweep", unit_acyclic, same_answer},
    {"gatescan-indexorder", "hopsweep", increasing_edges, same_answer},
};

}  // namespace

Peek peek(std::string_view input) {
  Peek p;
  Reader in(input);
  try {
    p.h = read_header(in);
    p.header = true;
    read_edges(in, p.h, [&](const Edge& e, std::int32_t) { p.edges.push_back(e); });
    p.complete = true;
  } catch (const Failure&) {
    // The program meets the same malformed or missing number.
  }
  return p;
}

bool too_costly(std::string_view program, const Peek& p) {
  if (!p.header) return false;  // fails at once
  const std::int64_t n = p.h.n, m = p.h.m, k = p.h.k;
  const auto edges = static_cast<std::int64_t>(p.edges.size());
  if (is(program, {"hopheap", "hopheap-bare", "hopheap-total"})) {
    if (n < 0) return false;  // fails before anything is sized
    if (n > kMaxVertices || m > kMaxHeaderEdges) return true;
    if (!p.complete || k >= n || k < 0) return false;  // ends early, the guard, or no table
    if ((k + 1) * n > kMaxTableEntries || k * (edges + 1) > kMaxSteps) return true;
    return program == "hopheap-total" && k > kMaxNegativeTotalHops && any_negative_weight(p);
  }
  if (is(program, {"hopsweep", "hopsweep-bare"})) {
    if (m < 0 || !p.complete || k >= n || n <= 0) return false;  // fails, or the guard answers
    return n > kMaxVertices || std::max<std::int64_t>(k, 0) * (n + edges) > kMaxSteps;
  }
  if (is(program, {"gatescan-capped", "gatescan-fewest", "gatescan-allsources", "gatescan-shortfall",
                   "gatescan-blankfill", "gatescan-indexorder"})) {
    if (m < 0 || n < 0) return false;  // sized by m, then n, before any triple
    return n > kMaxVertices || m > kMaxHeaderEdges;
  }
  if (program == "depthcheck") {
    if (n < 0) return false;  // a negative m only means no triple
    return n > kMaxVertices || m > kMaxHeaderEdges;
  }
  if (program == "subsettable") {
    if (n < 0) return false;
    if (n > kMaxVertices || m > kMaxHeaderEdges) return true;
    if (!p.complete || k >= n || n >= 31) return false;  // the guard, or no row count
    return n > kMaxSubsetVertices;
  }
  if (program == "lexorders") {
    if (!p.complete || k >= n || n <= 1) return false;
    return n > kMaxOrderingVertices;
  }
  if (program == "cheapfirst") {
    if (n < 0) return false;
    if (n > kMaxVertices || m > kMaxHeaderEdges) return true;
    return p.complete && k > kMaxSteps;
  }
  return false;
}

Outcome run(const Program& program, std::string_view input, std::string& problem) {
  Reader in(input);
  Writer out;
  Outcome o;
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

std::string format_problem(const Program& program, const Outcome& o) {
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

std::string check(const Program& program, std::string_view input, bool* skipped) {
  const Peek p = peek(input);
  if (skipped) *skipped = false;
  if (too_costly(program.name, p)) {
    if (skipped) *skipped = true;
    return "";
  }
  const std::string name(program.name);
  std::string problem;
  const Outcome mine = run(program, input, problem);
  if (!problem.empty()) return name + ": " + problem;
  if (std::string f = format_problem(program, mine); !f.empty()) return name + ": " + f;

  for (const Relation& r : kRelations) {
    if (r.a != program.name && r.b != program.name) continue;
    const std::string_view other_name = r.a == program.name ? r.b : r.a;
    if (too_costly(other_name, p) || !r.applies(p)) continue;
    const Program* other = solvers::find_program(other_name);
    const Outcome theirs = run(*other, input, problem);
    if (!problem.empty()) return std::string(other_name) + ": " + problem;
    const Outcome& a = r.a == program.name ? mine : theirs;
    const Outcome& b = r.a == program.name ? theirs : mine;
    if (!r.same(a, b)) {
      return std::string(r.a) + " and " + std::string(r.b) + " disagree: " + describe(a) + " vs " +
             describe(b);
    }
  }
  return "";
}

}  // namespace hop::fuzz
