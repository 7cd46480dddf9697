/*
 * Finds a group by linear scan; the pointer returned lies in p.groups and dies when that
 * reallocates.
 */
#include "hopsuite/package/package.hpp"

#include <algorithm>

namespace hopsuite::package {

const Group* group_named(const Package& p, std::string_view name) {
  const auto it = std::find_if(p.groups.begin(), p.groups.end(), [&](const Group& g) { return g.name == name; });
  return it == p.groups.end() ? nullptr : &*it;
}

}  // namespace hopsuite::package
