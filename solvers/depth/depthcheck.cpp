// Placeholder until this solver is built.
#include "solvers.hpp"
namespace hop::solvers {
void depthcheck(Reader&, Writer&) { throw Failure("not built yet"); }
}  // namespace hop::solvers
