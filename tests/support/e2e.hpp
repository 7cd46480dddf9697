// Table-driven end-to-end checks through the real executables.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/table.hpp"

namespace hop::test {

struct Case {
  std::string program;
  std::string input;
  std::string expected;  // exact stdout on success; a fragment of the reason on failure
  bool ok = true;
};

inline Case answer(std::string program, std::string input, std::string out) {
  return {std::move(program), std::move(input), std::move(out), true};
}
inline Case fails(std::string program, std::string input, std::string reason = "") {
  return {std::move(program), std::move(input), std::move(reason), false};
}

// Success: exact bytes on stdout, nothing on stderr, status 0. Failure:
// nothing on stdout, one line "<program>: <reason>" on stderr, status 1.
inline void expect_run(const RunResult& r, const Case& c) {
  if (c.ok) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string prefix = c.program + ": ";
    EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    EXPECT_GT(r.err.size(), prefix.size() + 1) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line expected: " << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  }
}

inline void expect_case(const Case& c, const RunOptions& options = {}) {
  SCOPED_TRACE(c.program + " < \"" + c.input + "\"");
  expect_run(run_process(program_path(c.program), {}, c.input, options), c);
}

inline void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) expect_case(c);
}

inline void add(std::vector<Case>& to, const std::vector<Case>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace hop::test
