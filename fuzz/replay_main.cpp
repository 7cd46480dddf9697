// Replays inputs through the fuzz harness without libFuzzer, so a finding can
// be reproduced in any build (the sanitizer build included):
//   fuzz-replay <program|all|validator> <file or folder>...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/harness.hpp"
#include "fuzz/validator_harness.hpp"

namespace {

// Turns the arguments into a list of programs and a flat list of files, then reads each file whole
// and hands it to every selected check. A broken invariant is printed and counted but does not
// stop the loop, so one pass reports the findings of all inputs. The exit status is 0 when nothing
// broke, 1 when something did, and 2 for a usage error or an unknown name.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuzz-replay <program|all|validator> <file or folder>...\n");
    return 2;
  }
  std::vector<const hop::solvers::Program*> programs;
  const std::string which = argv[1];
  for (const auto& p : hop::solvers::all_programs()) {
    if (which == "all" || p.name == which) programs.push_back(&p);
  }
  // Selected apart from the program table, so an empty program list is an error only without it,
  // and "all" does not include it.
  const bool validator = which == "validator";
  if (programs.empty() && !validator) {
    std::fprintf(stderr, "fuzz-replay: no program named %s\n", which.c_str());
    return 2;
  }
  std::vector<std::filesystem::path> files;
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path arg = argv[i];
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(arg)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
    } else {
      files.push_back(arg);
    }
  }
  int broken = 0, skipped = 0, runs = 0;
  for (const auto& file : files) {
    const std::string input = slurp(file);
    if (validator) {
      ++runs;
      const std::string problem = hop::fuzz::check_validator(input);
      if (!problem.empty()) {
        ++broken;
        std::printf("%s: validator: %s\n", file.c_str(), problem.c_str());
      }
    }
    for (const auto* program : programs) {
      bool skip = false;
      const std::string problem = hop::fuzz::check(*program, input, &skip);
      // Skipped inputs count as runs too: 2 files against 3 programs give 6 runs, however many
      // were too costly.
      ++runs;
      skipped += skip ? 1 : 0;
      if (!problem.empty()) {
        ++broken;
        std::printf("%s: %s\n", file.c_str(), problem.c_str());
      }
    }
  }
  std::printf("fuzz-replay: %d runs over %zu inputs, %d skipped as too costly, %d broken\n", runs,
              files.size(), skipped, broken);
  return broken == 0 ? 0 : 1;
}
