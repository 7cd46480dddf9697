// Greedy walk: k steps from vertex 1, each along the cheapest out-edge
// (smallest head on ties), reporting the largest weight met. The walk itself
// is walk/walk.hpp.
#include "solvers/solvers.hpp"
#include "solvers/walk/walk.hpp"

namespace hop::solvers {

void cheapfirst(Reader& in, Writer& out) { write_answer(out, walk::cheapest_walk(in), LineEnd::no); }

}  // namespace hop::solvers
