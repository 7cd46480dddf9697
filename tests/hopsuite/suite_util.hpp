// Running the real hopsuite executable in tests, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "solvers/solvers.hpp"

namespace hop::test {

// Built with AddressSanitizer: its runtime cannot start under an address-space
// cap, and every program starts with some MiB of its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

inline RunResult hopsuite(const std::vector<std::string>& args, const std::string& input = "",
                          double timeout = 120) {
  RunOptions options;
  options.timeout_seconds = timeout;
  return run_process(program_path("hopsuite"), args, input, options);
}

inline std::string source_path(const std::string& relative) {
  return std::string(HOPSUITE_SOURCE_DIR) + "/" + relative;
}

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spit(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hopsuite-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A folder of executables: links to the real ones, some replaced by scripts.
inline void link_real_programs(const TempDir& dir, const std::vector<std::string>& except) {
  for (const solvers::Program& p : solvers::all_programs()) {
    const std::string name(p.name);
    if (std::find(except.begin(), except.end(), name) != except.end()) continue;
    std::filesystem::create_symlink(program_path(name), dir.path() / name);
  }
}

inline void write_script(const TempDir& dir, const std::string& name, const std::string& body) {
  const auto path = dir.path() / name;
  spit(path, "#!/bin/sh\n" + body + "\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The whitespace-separated words of a line.
inline std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> w;
  std::istringstream in(line);
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

}  // namespace hop::test
