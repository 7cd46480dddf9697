// The input of the hop-state search (heap/search.hpp), also read by
// subsettable: per-vertex out-lists of (to, weight) in input order. Cost: one
// pass over the input; memory the lists.
#pragma once

#include <cstdint>

#include "hop/adjacency.hpp"
#include "hop/problem.hpp"
#include "hop/reader.hpp"

namespace hop::solvers::heap {

struct Arc {
  std::int32_t to;
  std::int32_t weight;
};

struct HeapInput {
  Header header;
  Adjacency<Arc> out;
};

// Reads the problem into per-vertex out-lists of (to, weight), input order.
inline HeapInput read_heap_input(Reader& in) {
  const Header header = read_header(in);
  return {header, read_lists<Arc>(in, header, [](const Edge& e) { return Arc{e.to, e.weight}; })};
}

}  // namespace hop::solvers::heap
