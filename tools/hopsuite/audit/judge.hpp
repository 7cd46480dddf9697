// The judge: from the recorded outcomes to cells, answer statuses, verdicts
// and the exit status. Pure: it runs nothing and prints nothing.
#pragma once

#include <string_view>

#include "hopsuite/audit/model.hpp"

namespace hopsuite::audit {

// Fills in the cells, the answer statuses, the verdicts and the exit status.
void judge(Report& report, const ReferenceLimits& reference_limits);

// Whether the program can be told apart from the reference by some test under `mode`.
bool separable(std::string_view program, Compare mode);

// Why the reference solver `program` is not held to a test with these facts
// (Exemption::none when it is), before looking at any outcome.
Exemption exemption_of(std::string_view program, const InputFacts& facts, const ReferenceLimits& limits);

}  // namespace hopsuite::audit
