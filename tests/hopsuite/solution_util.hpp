// Helpers of the tests of setters' solutions: limits of a run, and the
// message of a call that fails with Trouble.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "hopsuite/core/outcome.hpp"
#include "hopsuite/core/trouble.hpp"

namespace hop::test {

inline hopsuite::Limits within(double seconds, std::int64_t memory_mib = 1024) {
  hopsuite::Limits l;
  l.seconds = seconds;
  l.memory_mib = memory_mib;
  return l;
}

// The message of the Trouble `f` throws; empty when it throws none.
inline std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const hopsuite::Trouble& t) {
    return t.what();
  }
  return "";
}

}  // namespace hop::test
