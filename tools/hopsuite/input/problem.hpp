// One problem as the programs read it, and its text form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hopsuite::input {

struct Triple {
  std::int32_t u;  // tail, 1-based as written
  std::int32_t v;  // head, 1-based as written
  std::int32_t w;
};

struct Problem {
  std::int32_t n = 1;
  std::int32_t k = 0;
  std::vector<Triple> edges;
};

// "n m k" on the first line, then one "u v w" line per edge.
void append_text(std::string& out, const Problem& p);
std::string to_text(const Problem& p);

// True when every edge weighs 1 (also when there are no edges).
bool unit_weights(const Problem& p);

}  // namespace hopsuite::input
