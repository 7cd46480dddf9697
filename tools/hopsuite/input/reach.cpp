// Which bounds the tests reach.
#include "hopsuite/input/reach.hpp"

#include <algorithm>
#include <utility>

#include "hopsuite/core/text.hpp"

namespace hopsuite::input {

namespace {

// A name as it stands, quoted only when a control byte would break the line.
std::string shown(const std::string& name) {
  // The cast matters where char is signed: bytes of a UTF-8 name would be negative there and pass
  // for control bytes.
  const bool plain = std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  return plain ? name : escaped(name, 200);
}

}  // namespace

TestReach reach_of(std::string name, const Checked& checked) {
  return {std::move(name), checked.n, checked.m, checked.k, checked.min_weight, checked.max_weight};
}

std::string BoundReach::label() const { return std::string(upper ? "max-" : "min-") + std::string(what); }

std::vector<BoundReach> bounds_reached(const Bounds& bounds, const std::vector<TestReach>& tests) {
  using Fact = std::optional<std::int32_t> TestReach::*;
  struct End {
    std::string_view what;
    bool upper;
    std::int64_t value;
    Fact fact;
    std::int64_t model;  // the data model's own limit there
  };
  // A default-constructed Bounds supplies the limits to compare with.
  const Bounds model;
  // The lower ends of n and m are fixed at 1 and 0, so they never count as set. Each weight end
  // looks at the test's own extreme on that side.
  const End ends[] = {
      {"n", false, 1, &TestReach::n, 1},
      {"n", true, bounds.max_n, &TestReach::n, model.max_n},
      {"m", false, 0, &TestReach::m, 0},
      {"m", true, bounds.max_m, &TestReach::m, model.max_m},
      {"k", false, bounds.min_k, &TestReach::k, model.min_k},
      {"k", true, bounds.max_k, &TestReach::k, model.max_k},
      {"weight", false, bounds.min_weight, &TestReach::min_weight, model.min_weight},
      {"weight", true, bounds.max_weight, &TestReach::max_weight, model.max_weight},
  };
  std::vector<BoundReach> out;
  for (const End& e : ends) {
    // An option given the model's own value cannot be told from one left alone: both come out as
    // not set.
    BoundReach r{e.what, e.upper, e.value, std::nullopt, e.value != e.model};
    for (const TestReach& t : tests) {
      const std::optional<std::int32_t>& v = t.*(e.fact);
      // Equality, not closeness or excess: for max-m 16 and tests with m = 12, 20, 16, 16, the
      // third is named.
      if (v && *v == e.value) {
        r.reached_by = t.name;
        break;
      }
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::string reach_lines(const std::vector<BoundReach>& reach) {
  std::string s;
  for (const BoundReach& r : reach) {
    // Ends that nobody set are printed too; `set` is not consulted here.
    s += r.label() + " " + std::to_string(r.value) +
         (r.reached_by ? " reached by " + shown(*r.reached_by) : std::string(" never reached")) + "\n";
  }
  return s;
}

}  // namespace hopsuite::input
