// Shrinking a failing input step by step while the caller's test still
// holds, until no step keeps it.
#include "hopsuite/stress/shrink.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace hopsuite::stress {

namespace {

class Shrinker {
 public:
  Shrinker(input::Problem p, const std::function<bool(const input::Problem&)>& keeps, const input::SmallBounds& b)
      : p_(std::move(p)), keeps_(keeps), b_(b) {}

  input::Problem run() {
    bool progress = true;
    while (progress) {
      progress = false;
      progress |= drop_edges();
      progress |= drop_vertices();
      progress |= lower_k();
      progress |= lower_weights();
      progress |= merge_weights();
      progress |= compact_weights();
    }
    return std::move(p_);
  }

 private:
  bool accept(input::Problem candidate) {
    if (!keeps_(candidate)) return false;
    p_ = std::move(candidate);
    return true;
  }

  // Halves first, then ever smaller runs of consecutive edges.
  bool drop_edges() {
    bool any = false;
    for (std::size_t chunk = std::max<std::size_t>(p_.edges.size() / 2, 1); chunk >= 1; chunk /= 2) {
      std::size_t start = 0;
      while (start < p_.edges.size()) {
        input::Problem c = p_;
        const std::size_t end = std::min(start + chunk, c.edges.size());
        c.edges.erase(c.edges.begin() + static_cast<std::ptrdiff_t>(start),
                      c.edges.begin() + static_cast<std::ptrdiff_t>(end));
        if (accept(std::move(c))) {
          any = true;
        } else {
          start += chunk;
        }
      }
      if (chunk == 1) break;
    }
    return any;
  }

  // Removes a vertex with its edges; the vertices above it move down by one.
  bool drop_vertices() {
    bool any = false;
    for (std::int32_t v = p_.n; v >= 1 && p_.n > std::max(b_.min_n, 1); --v) {
      if (v > p_.n) continue;
      input::Problem c;
      c.n = p_.n - 1;
      c.k = p_.k;
      for (const input::Triple& e : p_.edges) {
        if (e.u == v || e.v == v) continue;
        c.edges.push_back({e.u > v ? e.u - 1 : e.u, e.v > v ? e.v - 1 : e.v, e.w});
      }
      // A path may need one hop less once one of its vertices is gone.
      input::Problem shorter = c;
      --shorter.k;
      any |= accept(std::move(c)) || (shorter.k >= b_.min_k && accept(std::move(shorter)));
    }
    return any;
  }

  bool lower_k() {
    for (std::int32_t k = b_.min_k; k < p_.k; ++k) {
      input::Problem c = p_;
      c.k = k;
      if (accept(std::move(c))) return true;
    }
    return false;
  }

  // Each weight to the lowest bound, to a smaller weight already present, or by one.
  bool lower_weights() {
    bool any = false;
    for (std::size_t i = 0; i < p_.edges.size(); ++i) {
      const std::int32_t w = p_.edges[i].w;
      std::set<std::int32_t> tries{b_.weights.lowest()};
      for (const input::Triple& e : p_.edges) {
        if (e.w < w) tries.insert(e.w);
      }
      if (w > b_.weights.lowest()) tries.insert(w - 1);
      for (const std::int32_t t : tries) {
        if (t >= w || t < b_.weights.lowest()) continue;
        input::Problem c = p_;
        c.edges[i].w = t;
        if (accept(std::move(c))) {
          any = true;
          break;
        }
      }
    }
    return any;
  }

  // Every edge of one weight takes a smaller weight that is already present.
  bool merge_weights() {
    std::set<std::int32_t> values;
    for (const input::Triple& e : p_.edges) values.insert(e.w);
    for (auto hi = values.rbegin(); hi != values.rend(); ++hi) {
      for (auto lo = values.begin(); *lo < *hi; ++lo) {
        input::Problem c = p_;
        for (input::Triple& e : c.edges) {
          if (e.w == *hi) e.w = *lo;
        }
        if (accept(std::move(c))) return true;
      }
    }
    return false;
  }

  // The distinct weights become min_weight, min_weight + 1, ... in order.
  bool compact_weights() {
    std::map<std::int32_t, std::int32_t> rank;
    for (const input::Triple& e : p_.edges) rank[e.w] = 0;
    std::int64_t next = b_.weights.lowest();
    bool changes = false;
    for (auto& [w, r] : rank) {
      if (next > b_.weights.highest()) return false;
      r = static_cast<std::int32_t>(next++);
      changes |= r != w;
    }
    if (!changes) return false;
    input::Problem c = p_;
    for (input::Triple& e : c.edges) e.w = rank[e.w];
    return accept(std::move(c));
  }

  input::Problem p_;
  const std::function<bool(const input::Problem&)>& keeps_;
  input::SmallBounds b_;
};

}  // namespace

input::Problem shrink(input::Problem p, const std::function<bool(const input::Problem&)>& keeps,
               const input::SmallBounds& bounds) {
  return Shrinker(std::move(p), keeps, bounds).run();
}

}  // namespace hopsuite::stress
