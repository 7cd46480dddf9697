// A report made by hand in a test: its package, writable (the report shares
// a read-only one, so the test's changes go to a copy of its own).
#pragma once

#include <memory>

#include "hopsuite/audit/model.hpp"

namespace hop::test {

inline hopsuite::package::Package& package_of(hopsuite::audit::Report& r) {
  auto p = std::make_shared<hopsuite::package::Package>(*r.package);
  r.package = p;
  return *p;
}

}  // namespace hop::test
