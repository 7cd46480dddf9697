// Groups of programs taken from the table of programs, for tests.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "solvers/solvers.hpp"

namespace hop::test {

// The names of the programs of these families, in table order.
inline std::vector<std::string> names_of(std::initializer_list<solvers::Family> families) {
  std::vector<std::string> names;
  for (const solvers::Program& p : solvers::all_programs()) {
    for (const solvers::Family f : families) {
      if (p.family == f) names.emplace_back(p.name);
    }
  }
  return names;
}

}  // namespace hop::test
