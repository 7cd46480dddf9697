// The seven probe settings of each threshold-search program, one column of
// the comparison table each.
#pragma once

#include "solvers/threshold/frame.hpp"

namespace hop::solvers::threshold::settings {

// The gate stops a vertex at depth k from extending, so no entry passes k. The final test asks
// only for an entry above 0, so one written value is enough.
inline constexpr ProbeSettings kCapped{
    .scan_order = ScanOrder::topological,
    .fill_value = -1,
    .start_entries = StartEntries::vertex_0_set_to_0,
    .vertex_gate = VertexGate::at_least_0_and_below_k,
    .relaxation = Relaxation::deepening,
    .early_exit = EarlyExit::none,
    .final_test = FinalTest::some_entry_above_0,
};

// Skipping entries still at kLargest also keeps the relaxation's from + 1 from overflowing.
inline constexpr ProbeSettings kFewest{
    .scan_order = ScanOrder::topological,
    .fill_value = kLargest,
    .start_entries = StartEntries::vertex_0_set_to_0,
    .vertex_gate = VertexGate::differs_from_largest,
    .relaxation = Relaxation::shortening,
    .early_exit = EarlyExit::none,
    .final_test = FinalTest::some_entry_at_most_k,  // vertex 0 included
};

// Zeroing the table replaces the fill, so -1 is never written. Chains may start anywhere: with k =
// 2, two usable edges in a row write 1, then 2, and accept.
inline constexpr ProbeSettings kAllSources{
    .scan_order = ScanOrder::topological,
    .fill_value = -1,
    .start_entries = StartEntries::every_vertex_set_to_0,
    .vertex_gate = VertexGate::at_least_0,
    .relaxation = Relaxation::deepening,
    .early_exit = EarlyExit::new_value_at_least_k,
    .final_test = FinalTest::reject,
};

// With k = 3 a written 2 already accepts. Written values are at least 1, so k = 1 and k = 2 accept
// alike.
inline constexpr ProbeSettings kShortfall{
    .scan_order = ScanOrder::topological,
    .fill_value = -1,
    .start_entries = StartEntries::vertex_0_set_to_0,
    .vertex_gate = VertexGate::at_least_0,
    .relaxation = Relaxation::deepening,
    .early_exit = EarlyExit::new_value_at_least_k_minus_1,
    .final_test = FinalTest::reject,
};

// The zero fill does the work of start entries, so probes decide exactly as kAllSources does.
inline constexpr ProbeSettings kBlankFill{
    .scan_order = ScanOrder::topological,
    .fill_value = 0,
    .start_entries = StartEntries::none,
    .vertex_gate = VertexGate::none,
    .relaxation = Relaxation::deepening,
    .early_exit = EarlyExit::new_value_at_least_k,
    .final_test = FinalTest::reject,
};

// Each row is scanned once by number, so a vertex reached after its turn extends nothing: with
// edges 1-3, 3-2, 2-4 and k = 3, vertex 2 gets depth 2 too late and the probe rejects.
inline constexpr ProbeSettings kIndexOrder{
    .scan_order = ScanOrder::by_index,
    .fill_value = -1,
    .start_entries = StartEntries::vertex_0_set_to_0,
    .vertex_gate = VertexGate::at_least_0,
    .relaxation = Relaxation::deepening,
    .early_exit = EarlyExit::new_value_at_least_k,
    .final_test = FinalTest::reject,
};

}  // namespace hop::solvers::threshold::settings
