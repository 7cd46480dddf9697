// libFuzzer target for the input validator of `hopsuite check`.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/validator_harness.hpp"

// Aborts when check_validator describes a broken invariant, so that libFuzzer keeps the input;
// inputs too costly for hopheap return 0 once the other checks pass.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string problem = hop::fuzz::check_validator(input);
  if (!problem.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
