// The judge: from the recorded outcomes to cells, answer statuses, verdicts
// and the exit status. Pure: it runs nothing and prints nothing.
#pragma once

#include <string_view>

#include "hopsuite/audit/model.hpp"

namespace hopsuite::audit {

// Fills in the cells, the answer statuses, the verdicts and the exit status,
// under the report's settings.
void judge(Report& report);

// Whether the program can be told apart from the reference by some test under `mode`.
bool separable(std::string_view program, Compare mode);

// Why the reference solver `program` is not held to a test with these facts
// (Exemption::none when it is), before looking at any outcome.
Exemption exemption_of(std::string_view program, const InputFacts& facts, const ReferenceLimits& limits);

// Why one of the fifteen has no run on a test, whatever its cell: one not
// started was skipped for the input's size (Exemption::none when it ran).
Exemption why_skipped(const Run& run);

// Whether a setter's solution's verdict is the package checker's own word:
// the checker judged the answer and no limit overruled it.
bool checker_gave_verdict(const Run& run);

// What the slowest lower-bounding run asks of the time limit: its CPU time
// x ac_to_time_limit; the limit must be at least that.
double ac_margin_seconds(const TimeLimit& t);

// The limit x time_limit_to_tle: a TLE at or below it is sensitive to the
// limit, one above it clear. Only with a limit.
double tle_margin_seconds(const TimeLimit& t);

}  // namespace hopsuite::audit
