// Placeholder until the reader of validator arguments lands.
#include "hopsuite/input/bound_args.hpp"

#include <algorithm>

namespace hopsuite {

BoundArgs parse_bound_args(std::string_view text) {
  BoundArgs a;
  if (!text.empty()) a.unknown.emplace_back(text);
  return a;
}

Bounds narrowed(const Bounds& base, const BoundArgs& args) {
  Bounds b = base;
  if (args.max_n) b.max_n = std::min(b.max_n, *args.max_n);
  return b;
}

}  // namespace hopsuite
