// Checks the input validator (the core of `hopsuite check`) on arbitrary
// bytes against hopheap, the reference that reads the same numbers. Shared
// by the libFuzzer target fuzz-validator, fuzz-replay and the test run.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "hopsuite/input/validate.hpp"

namespace hop::fuzz {

using Validator = std::function<hopsuite::input::Checked(std::string_view)>;

// Empty when every invariant holds, else the first one broken:
// - the verdict is consistent: valid exactly when no problem is counted,
//   the problems listed in file order;
// - an input it calls valid is answered by hopheap (in memory);
// - an input whose numbers it cannot read (one missing, not a decimal
//   integer, or outside 32 bits) makes hopheap fail;
// - a valid input written out again from what it read is valid, the same
//   problem, and gets the same answer from hopheap.
// Inputs whose header asks hopheap for too large a table are judged without
// running it. `validate` is the validator under test (the real one unless a
// test plants a fault).
std::string check_validator(std::string_view input, const Validator& validate = {});

}  // namespace hop::fuzz
