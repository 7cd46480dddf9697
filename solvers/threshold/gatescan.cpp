// Placeholder until this solver is built.
#include "solvers.hpp"
namespace hop::solvers {
void gatescan_capped(Reader&, Writer&) { throw Failure("not built yet"); }
void gatescan_fewest(Reader&, Writer&) { throw Failure("not built yet"); }
void gatescan_allsources(Reader&, Writer&) { throw Failure("not built yet"); }
void gatescan_shortfall(Reader&, Writer&) { throw Failure("not built yet"); }
void gatescan_blankfill(Reader&, Writer&) { throw Failure("not built yet"); }
void gatescan_indexorder(Reader&, Writer&) { throw Failure("not built yet"); }
}  // namespace hop::solvers
