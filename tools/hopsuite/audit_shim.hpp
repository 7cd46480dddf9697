// Temporary stand-in for the supervised runner's outcome type, over the old
// spawn.hpp; removed once the supervised runner is in.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "suite.hpp"
#include "text.hpp"

namespace hopsuite::shim {

// Only `answer` means that there is output to compare; the other kinds are ways of having none.
enum class OutcomeKind { answer, failure, timeout, memory_limit, crash, output_too_large, missing };

inline std::string_view outcome_name(OutcomeKind kind) {
  switch (kind) {
    case OutcomeKind::answer: return "answer";
    case OutcomeKind::failure: return "failure";
    case OutcomeKind::timeout: return "timeout";
    case OutcomeKind::memory_limit: return "memory limit";
    case OutcomeKind::crash: return "crash";
    case OutcomeKind::output_too_large: return "output too large";
    case OutcomeKind::missing: return "missing executable";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so compilers can
  // warn about a kind that is not handled.
  return "failure";
}

struct Outcome {
  OutcomeKind kind = OutcomeKind::failure;
  std::string out;
  std::string reason;
  double seconds = 0;
  double peak_mib = 0;
  bool ok() const { return kind == OutcomeKind::answer; }
};

struct Limits {
  double seconds = 10;
  std::int64_t memory_mib = 2048;
  std::size_t output_cap = 1 << 20;
};

// Translates the old runner's result into the new kinds. The tests go from the earliest obstacle
// to the latest: not started, out of time, killed, and only then what outcome_of made of the
// output. A run that both timed out and died by a signal is therefore a timeout.
inline Outcome run_supervised(const std::string& executable, std::string_view program,
                              std::string_view input, const Limits& limits) {
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult r = run_executable(executable, input, limits.seconds);
  Outcome o;
  // Wall time as seen from here, so starting the process is included.
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const hopsuite::Outcome old = outcome_of(r, program);
  o.out = old.out;
  o.reason = old.reason;
  if (!r.started) {
    o.kind = OutcomeKind::missing;
  } else if (r.timed_out) {
    o.kind = OutcomeKind::timeout;
    o.reason = "no answer within " + std::to_string(limits.seconds) + " s";
  } else if (r.signal != 0) {
    o.kind = OutcomeKind::crash;
    o.reason = "killed by signal " + std::to_string(r.signal);
  } else {
    o.kind = old.ok ? OutcomeKind::answer : OutcomeKind::failure;
  }
  return o;
}

// No process and no limits are involved: the kind is answer or failure, and the time stays zero.
inline Outcome run_in_memory(const Program& p, std::string_view input) {
  const hopsuite::Outcome old = hopsuite::run_in_memory(p, input);
  Outcome o;
  o.kind = old.ok ? OutcomeKind::answer : OutcomeKind::failure;
  o.out = old.out;
  o.reason = old.reason;
  return o;
}

// Two runs without an answer are the same whatever their kinds or reasons, so a crash matches a
// timeout.
inline bool same(const Outcome& a, const Outcome& b, Compare mode) {
  if (a.ok() != b.ok()) return false;
  if (!a.ok()) return true;
  if (mode == Compare::exact) return a.out == b.out;
  return split_tokens(a.out) == split_tokens(b.out);
}

// depthcheck is held to a yes or no, not to the value: a reference output of "5\n" becomes "1\n",
// while "-1\n" stays. A failed reference is passed on unchanged.
inline Outcome expected_of(std::string_view program, const Outcome& reference) {
  if (program != "depthcheck" || !reference.ok()) return reference;
  Outcome o = reference;
  o.out = reference.out == "-1\n" ? "-1\n" : "1\n";
  return o;
}

}  // namespace hopsuite::shim
