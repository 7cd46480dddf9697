// Inputs that probe a setter's own input validator for holes: small
// mutations of a valid input that hopsuite's validator rejects, inputs just
// outside a group's bounds, and inputs just inside them that must pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/input/validate.hpp"

namespace hopsuite::input {

enum class ProbeKind {
  // invalid by a mutation of a small valid input
  missing_number, extra_number, non_integer, plus_sign, leading_zero, crlf, no_final_line_end,
  self_loop, cycle, vertex_zero, vertex_above_n,
  // invalid: just outside the bounds
  n_zero, n_above_max, m_above_max, k_below_min, k_above_max, weight_below_min, weight_above_max,
  // valid: just inside the bounds (must be accepted)
  n_at_max, m_at_max, k_at_min, k_at_max, weight_at_min, weight_at_max,
};

// Every kind, in the order above.
std::span<const ProbeKind> all_probe_kinds();

// "missing-number", "n-above-max", "n-at-max", ...
std::string_view probe_kind_name(ProbeKind kind);

struct Probe {
  ProbeKind kind;
  bool valid;          // true: must be accepted; false: must be rejected
  std::string rule;    // the rule it breaks or sits on, in words: "n <= max-n = 100", "no self-loop"
  std::string input;   // the whole input
};

// A base larger than this is set aside for a made-up one: a setter pastes probes into a test.
inline constexpr std::size_t kProbeBaseBytes = 2048;
// The m probes are made only when they need at most this many edges.
inline constexpr std::int64_t kProbeMaxEdges = 1000;

// The probes for one group of tests with bounds `bounds`, made near `base`
// (the group's smallest valid input, or empty when it has none: then a small
// valid input within the bounds is made up, as it is for a base that is
// invalid or larger than kProbeBaseBytes). The base is rewritten in the
// canonical layout first. Every probe is confirmed by check_input: a valid
// one must be valid, an invalid one invalid with a single violation (it
// breaks the one rule it names and no other), else it is left out; so a plus
// sign is no probe unless bounds.strict, a cycle none under allow_cycles.
// At most one probe per kind, in the order of ProbeKind; the same arguments
// give the same probes. None when the bounds admit no input at all.
std::vector<Probe> make_probes(std::string_view base, const Bounds& bounds);

}  // namespace hopsuite::input
