// The six threshold-search programs. They share the frame and differ only in
// the seven settings of their probe, one column each below.
#include "solvers.hpp"
#include "threshold/frame.hpp"

namespace hop::solvers {

namespace {

using threshold::EarlyExit;
using threshold::FinalTest;
using threshold::kLargest;
using threshold::ProbeSettings;
using threshold::Relaxation;
using threshold::ScanOrder;
using threshold::StartEntries;
using threshold::VertexGate;

constexpr ProbeSettings kCapped{
    .scan_order = ScanOrder::topological,
    .fill_value = -1,
    .start_entries = StartEntries::vertex_0_set_to_0,
    .vertex_gate = VertexGate::at_least_0_and_below_k,
    .relaxation = Relaxation::deepening,
    .early_exit = EarlyExit::none,
    .final_test = FinalTest::some_entry_above_0,
};

constexpr ProbeSettings kFewest{
    .scan_order = ScanOrder::topological,
    .fill_value = kLargest,
    .start_entries = StartEntries::vertex_0_set_to_0,
    .vertex_gate = VertexGate::differs_from_largest,
    .relaxation = Relaxation::shortening,
    .early_exit = EarlyExit::none,
    .final_test = FinalTest::some_entry_at_most_k,  // vertex 0 included
};

constexpr ProbeSettings kAllSources{
    .scan_order = ScanOrder::topological,
    .fill_value = -1,
    .start_entries = StartEntries::every_vertex_set_to_0,
    .vertex_gate = VertexGate::at_least_0,
    .relaxation = Relaxation::deepening,
    .early_exit = EarlyExit::new_value_at_least_k,
    .final_test = FinalTest::reject,
};

constexpr ProbeSettings kShortfall{
    .scan_order = ScanOrder::topological,
    .fill_value = -1,
    .start_entries = StartEntries::vertex_0_set_to_0,
    .vertex_gate = VertexGate::at_least_0,
    .relaxation = Relaxation::deepening,
    .early_exit = EarlyExit::new_value_at_least_k_minus_1,
    .final_test = FinalTest::reject,
};

constexpr ProbeSettings kBlankFill{
    .scan_order = ScanOrder::topological,
    .fill_value = 0,
    .start_entries = StartEntries::none,
    .vertex_gate = VertexGate::none,
    .relaxation = Relaxation::deepening,
    .early_exit = EarlyExit::new_value_at_least_k,
    .final_test = FinalTest::reject,
};

constexpr ProbeSettings kIndexOrder{
    .scan_order = ScanOrder::by_index,
    .fill_value = -1,
    .start_entries = StartEntries::vertex_0_set_to_0,
    .vertex_gate = VertexGate::at_least_0,
    .relaxation = Relaxation::deepening,
    .early_exit = EarlyExit::new_value_at_least_k,
    .final_test = FinalTest::reject,
};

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
