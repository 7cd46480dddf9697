// The six threshold-search programs. They share the frame and differ only in
// the seven settings of their probe (threshold/settings.hpp). Cost and
// tests: threshold/frame.hpp.
#include "solvers/solvers.hpp"
#include "solvers/threshold/frame.hpp"
#include "solvers/threshold/settings.hpp"

namespace hop::solvers {

namespace {

using threshold::ProbeSettings;
using namespace threshold::settings;

template <ProbeSettings S>
void run(Reader& in, Writer& out) {
  write_answer(out, threshold::threshold_search<S>(in), LineEnd::no);
}

}  // namespace

void gatescan_capped(Reader& in, Writer& out) { run<kCapped>(in, out); }
void gatescan_fewest(Reader& in, Writer& out) { run<kFewest>(in, out); }
void gatescan_allsources(Reader& in, Writer& out) { run<kAllSources>(in, out); }
void gatescan_shortfall(Reader& in, Writer& out) { run<kShortfall>(in, out); }
void gatescan_blankfill(Reader& in, Writer& out) { run<kBlankFill>(in, out); }
void gatescan_indexorder(Reader& in, Writer& out) { run<kIndexOrder>(in, out); }

}  // namespace hop::solvers
