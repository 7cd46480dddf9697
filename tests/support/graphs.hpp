// Generated problems for property tests, and running solvers on them in memory.
#pragma once

#include <rapidcheck.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "hop/program.hpp"

namespace hop::test {

struct Triple {
  std::int32_t u, v, w;  // 1-based vertex numbers as written in the input
};

// A generated test instance as the programs read it.
struct TestGraph {
  std::int32_t n = 1;
  std::int32_t k = 0;
  std::vector<Triple> edges;
};

inline std::string to_input(const TestGraph& g) {
  std::ostringstream s;
  s << g.n << ' ' << g.edges.size() << ' ' << g.k << '\n';
  for (const Triple& e : g.edges) s << e.u << ' ' << e.v << ' ' << e.w << '\n';
  return s.str();
}

inline std::ostream& operator<<(std::ostream& os, const TestGraph& g) { return os << to_input(g); }

struct GraphShape {
  int max_n = 8;
  int max_m = 16;
  int min_k = 0;
  int max_k = 8;
  std::int32_t min_w = -5;
  std::int32_t max_w = 20;
  bool acyclic = false;  // edges follow a random hidden order of the vertices
  bool unit_weights = false;
};

// A graph within the data model (1 <= n, 0 <= m, vertices 1..n).
inline rc::Gen<TestGraph> gen_graph(GraphShape shape) {
  return rc::gen::exec([shape] {
    TestGraph g;
    g.n = *rc::gen::inRange(1, shape.max_n + 1);
    g.k = *rc::gen::inRange(shape.min_k, shape.max_k + 1);
    // rank[v] hides a topological order that is not the vertex order.
    std::vector<int> rank(static_cast<std::size_t>(g.n));
    for (int i = 0; i < g.n; ++i) rank[static_cast<std::size_t>(i)] = i;
    if (shape.acyclic) {
      for (int i = g.n - 1; i > 0; --i) {
        std::swap(rank[static_cast<std::size_t>(i)],
                  rank[static_cast<std::size_t>(*rc::gen::inRange(0, i + 1))]);
      }
    }
    const int m = *rc::gen::inRange(0, shape.max_m + 1);
    for (int i = 0; i < m; ++i) {
      std::int32_t u = *rc::gen::inRange(1, g.n + 1);
      std::int32_t v = *rc::gen::inRange(1, g.n + 1);
      if (shape.acyclic) {
        if (u == v) continue;
        if (rank[static_cast<std::size_t>(u - 1)] > rank[static_cast<std::size_t>(v - 1)]) std::swap(u, v);
      }
      const std::int32_t w =
          shape.unit_weights ? 1 : *rc::gen::inRange<std::int32_t>(shape.min_w, shape.max_w + 1);
      g.edges.push_back({u, v, w});
    }
    return g;
  });
}

// The same triples in another order (Fisher-Yates driven by the generator).
inline std::vector<Triple> reordered(std::vector<Triple> edges) {
  for (std::size_t i = edges.size(); i > 1; --i) {
    std::swap(edges[i - 1], edges[*rc::gen::inRange<std::size_t>(0, i)]);
  }
  return edges;
}

// The solver's exact output, or "error: <reason>".
inline std::string run_entry(Entry entry, const std::string& input) {
  std::string out, reason;
  if (!run_in_memory(entry, input, out, reason)) return "error: " + reason;
  return out;
}

}  // namespace hop::test
