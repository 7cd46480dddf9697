// The fifteen program names as test parameters.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solvers/solvers.hpp"

namespace hop::test {

inline std::vector<std::string> program_names() {
  std::vector<std::string> names;
  for (const auto& p : solvers::all_programs()) names.emplace_back(p.name);
  return names;
}

// gtest parameter names allow no hyphen.
inline std::string param_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) c = c == '-' ? '_' : c;
  return name;
}

}  // namespace hop::test
