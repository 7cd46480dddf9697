// libFuzzer target for one program, named by HOP_FUZZ_PROGRAM at build time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/harness.hpp"

#ifndef HOP_FUZZ_PROGRAM
#error "HOP_FUZZ_PROGRAM must name the program under test"
#endif

// Turns a broken invariant into an abort, which libFuzzer reports as a crash and saves the input
// for. The program is looked up once, on the first call; an unknown name aborts there instead of
// fuzzing nothing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const hop::solvers::Program* const program = hop::solvers::find_program(HOP_FUZZ_PROGRAM);
  if (program == nullptr) std::abort();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string problem = hop::fuzz::check(*program, input);
  if (!problem.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
