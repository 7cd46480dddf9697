// The checked-in fuzz inputs (the seed and regression corpora), read once so
// that every test run can replay them through a harness.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace hop::test {

struct CorpusInput {
  std::string path;  // relative to the fuzz folder, e.g. "regression/hopheap/crash-1"
  std::string bytes;
};

// Every file under the regression and seed corpora of `fuzz_dir`, in path order.
inline std::vector<CorpusInput> read_corpus(const std::filesystem::path& fuzz_dir) {
  namespace fs = std::filesystem;
  std::vector<CorpusInput> all;
  for (const char* part : {"regression", "corpus"}) {
    if (!fs::is_directory(fuzz_dir / part)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(fuzz_dir / part)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      all.push_back({fs::relative(entry.path(), fuzz_dir).string(),
                     {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    }
  }
  std::sort(all.begin(), all.end(), [](const CorpusInput& a, const CorpusInput& b) { return a.path < b.path; });
  return all;
}

}  // namespace hop::test
