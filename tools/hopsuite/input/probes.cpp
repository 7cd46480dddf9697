// Probe inputs for a setter's validator: each built near one small valid
// input and kept only when hopsuite's own validator agrees with what it claims.
#include "hopsuite/input/probes.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>

#include "hop/contract.hpp"

namespace hopsuite::input {

namespace {

// Numbers wide enough for the values one past a 32-bit bound.
struct Edge64 {
  std::int64_t u, v, w;
};

// m has no field of its own: text() takes it from edges.size(), so header and triples agree
// whatever a mutation does to the edges. Nothing else is checked here, and a draft may hold values
// that no valid input has.
struct Draft {
  std::int64_t n = 1;
  std::int64_t k = 0;
  std::vector<Edge64> edges;

  static Draft of(const Problem& p) {
    Draft d{p.n, p.k, {}};
    for (const Triple& e : p.edges) d.edges.push_back({e.u, e.v, e.w});
    return d;
  }

  // The canonical layout.
  std::string text() const {
    std::string out = std::to_string(n) + ' ' + std::to_string(edges.size()) + ' ' + std::to_string(k) + '\n';
    for (const Edge64& e : edges) {
      out += std::to_string(e.u) + ' ' + std::to_string(e.v) + ' ' + std::to_string(e.w) + '\n';
    }
    return out;
  }
};

// Asks for a verdict alone, so one kept violation is enough and no Problem is built.
bool valid_under(const Draft& d, const Bounds& bounds) { return check_input(d.text(), bounds, 1, false).valid(); }

// The weight 1 moved into the range: 5..9 gives 5, -9..-2 gives -2. std::clamp needs min <= max,
// which plus_edge checks before it calls this.
std::int32_t weight_near_one(const Bounds& b) { return std::clamp<std::int32_t>(1, b.min_weight, b.max_weight); }

// The draft with one edge more: 1 -> 2, with n raised to 2 where the bounds
// allow it, or a self-loop on the one vertex when cycles are allowed.
std::optional<Draft> plus_edge(Draft d, const Bounds& b) {
  // An empty weight range admits no edge at all, and the clamp below must not see one.
  if (b.min_weight > b.max_weight) return std::nullopt;
  const std::int32_t w = weight_near_one(b);
  // When cycles are allowed, a one-vertex draft keeps n = 1 and takes the self-loop instead. The
  // callers pass drafts without edges, so 1 -> 2 cannot close a cycle with an edge already there.
  if (d.n == 1 && b.max_n >= 2 && !b.allow_cycles) d.n = 2;
  if (d.n >= 2) {
    d.edges.push_back({1, 2, w});
  } else if (b.allow_cycles) {
    d.edges.push_back({1, 1, w});
  } else {
    return std::nullopt;
  }
  return d;
}

// "2 1 1\n1 2 1\n" pulled inside the bounds: n = 1 or m = 0 where they force it.
std::optional<Draft> made_up(const Bounds& b) {
  // Besides ruling out bounds that nothing can meet, this gives the clamp of k an ordered range.
  if (b.max_n < 1 || b.max_m < 0 || b.min_k > b.max_k) return std::nullopt;
  // k is the value nearest 1: bounds 3..7 give k = 3.
  Draft d{std::min<std::int64_t>(2, b.max_n), std::clamp<std::int32_t>(1, b.min_k, b.max_k), {}};
  if (b.max_m >= 1) {
    // When no edge can be made, the draft stays edgeless, which may still be a valid input.
    if (auto with_edge = plus_edge(d, b)) d = std::move(*with_edge);
  }
  if (!valid_under(d, b)) return std::nullopt;
  return d;
}

std::optional<Draft> anchor_of(std::string_view base, const Bounds& b) {
  // The size is tested first, so an oversized base is never parsed.
  if (!base.empty() && base.size() <= kProbeBaseBytes) {
    const Checked c = check_input(base, b);
    if (c.valid() && c.problem) return Draft::of(*c.problem);
  }
  return made_up(b);
}

// The anchor with an edge to mutate: its own first, or one added when the
// bounds leave room for it.
Draft with_an_edge(const Draft& anchor, const Bounds& b) {
  if (!anchor.edges.empty()) return anchor;
  const auto d = plus_edge(anchor, b);
  // Under max-m = 0 the added edge fails this check and the edgeless anchor comes back, so callers
  // must still test for an empty edge list.
  return d && valid_under(*d, b) ? *d : anchor;
}

// Names the option only where it narrows the data model: a max-n of 100 gives "n <= max-n = 100",
// while 2147483647 gives "n <= 2147483647 (a 32-bit number)".
std::string at_most(const char* name, const char* option, std::int64_t bound, std::int64_t model_limit) {
  if (bound == model_limit) return std::string(name) + " <= " + std::to_string(bound) + " (a 32-bit number)";
  return std::string(name) + " <= " + option + " = " + std::to_string(bound);
}

// The lower twin of at_most. A min-k of 0 is the model's own limit but not a 32-bit edge, so it
// reads plainly "k >= 0"; a min-k of 2 reads "k >= min-k = 2".
std::string at_least(const char* name, const char* option, std::int64_t bound, std::int64_t model_limit) {
  if (bound == model_limit) {
    return std::string(name) + " >= " + std::to_string(bound) + (bound == INT32_MIN ? " (a 32-bit number)" : "");
  }
  return std::string(name) + " >= " + option + " = " + std::to_string(bound);
}

// A limit of INF - 1 is worded as the strict bound below INF, as the validator's own message does.
std::string weight_at_most(const Bounds& b) {
  if (b.max_weight == hop::INF - 1) return "weight < INF = " + std::to_string(hop::INF);
  return at_most("weight", "max-weight", b.max_weight, INT32_MAX);
}

// Builds the candidates for one anchor and lets add() decide which survive. It serves a single
// run(), which moves the result out, and it refers to the caller's bounds, which must outlive it.
class Maker {
 public:
  Maker(const Bounds& bounds, Draft anchor)
      : b_(bounds), anchor_(std::move(anchor)), edged_(with_an_edge(anchor_, b_)) {}

  std::vector<Probe> run() {
    layout_mutations();
    graph_mutations();
    bound_probes();
    // bound_probes() adds "at max" probes between the invalid ones, while ProbeKind puts the valid
    // kinds last.
    std::stable_sort(out_.begin(), out_.end(), [](const Probe& x, const Probe& y) { return x.kind < y.kind; });
    return std::move(out_);
  }

 private:
  // The gate that the candidates pass through, so the builders need not test whether a mutation
  // makes sense under these bounds. Keeping one violation limits the stored messages, not c.total,
  // which still counts them all; a candidate that breaks two rules is therefore dropped.
  void add(ProbeKind kind, bool valid, std::string rule, std::string input) {
    const Checked c = check_input(input, b_, 1, false);
    if (valid ? !c.valid() : c.total != 1) return;
    out_.push_back({kind, valid, std::move(rule), std::move(input)});
  }

  // Text changes to the anchor as written; its last number is k or a weight.
  void layout_mutations() {
    const std::string text = anchor_.text();
    // The header line is always written, so the text is never empty and ends in a line end.
    const std::string last_line_less_end = text.substr(0, text.size() - 1);
    const std::string counts = "n m k, then m = " + std::to_string(anchor_.edges.size()) + " triples u v w";
    // Cuts at the last space: "2 1 1\n1 2 1\n" becomes "2 1 1\n1 2\n". Without edges the header
    // loses k: "1 0 0\n" becomes "1 0\n".
    add(ProbeKind::missing_number, false, counts,
        last_line_less_end.substr(0, last_line_less_end.rfind(' ')) + '\n');
    add(ProbeKind::extra_number, false, "nothing but whitespace after the last triple", last_line_less_end + " 1\n");
    add(ProbeKind::non_integer, false, "every number a decimal integer", last_line_less_end + ".5\n");
    // This change and the three after it break layout rules that are enforced only under strict
    // bounds; otherwise the text stays valid and add() drops it.
    add(ProbeKind::plus_sign, false, "numbers written without a plus sign", '+' + text);
    add(ProbeKind::leading_zero, false, "numbers written without leading zeros", '0' + text);
    std::string crlf;
    // Although every line end changes, the validator reports a repeated layout departure once, so
    // the total stays 1 and the probe can be kept.
    for (const char c : text) crlf += c == '\n' ? "\r\n" : std::string(1, c);
    add(ProbeKind::crlf, false, "LF line ends, not CR LF", crlf);
    add(ProbeKind::no_final_line_end, false, "a line end after the last line", last_line_less_end);
  }

  // Changes to the first edge.
  void graph_mutations() {
    if (edged_.edges.empty()) return;
    const Edge64 first = edged_.edges.front();
    // Starts from a fresh copy of edged_ each time, so mutations do not pile up.
    const auto changed = [&](auto change) {
      Draft d = edged_;
      change(d);
      return d.text();
    };
    add(ProbeKind::self_loop, false, "no self-loop", changed([](Draft& d) { d.edges[0].v = d.edges[0].u; }));
    // The first edge reversed, as an edge more or, at max-m, in place of the last.
    add(ProbeKind::cycle, false, "no directed cycle", changed([&](Draft& d) {
          const Edge64 back{first.v, first.u, first.w};
          // Replacing the last edge keeps m within max-m, but needs a second edge, or the forward
          // edge itself would be lost. With max-m = 1 and one edge the append gives m = 2, two
          // violations in all, and add() drops it.
          if (d.edges.size() < static_cast<std::size_t>(b_.max_m) || d.edges.size() < 2) {
            d.edges.push_back(back);
          } else {
            d.edges.back() = back;
          }
        }));
    const std::string vertices = "vertex numbers from 1 to n = " + std::to_string(edged_.n);
    add(ProbeKind::vertex_zero, false, vertices, changed([](Draft& d) { d.edges[0].u = 0; }));
    // With n = 2147483647 this writes 2147483648, which the validator rejects as outside 32 bits:
    // still a single violation.
    add(ProbeKind::vertex_above_n, false, vertices, changed([](Draft& d) { d.edges[0].v = d.n + 1; }));
  }

  void bound_probes() {
    const auto with_n = [&](std::int64_t n) {
      Draft d = anchor_;
      d.n = n;
      // Edges would name vertices that do not exist. The validator skips vertex checks when n < 1,
      // so its count would not show this second fault. Raising n needs no such care: it just adds
      // vertices without edges.
      if (n < 1) d.edges.clear();
      return d.text();
    };
    const std::int64_t max_n = b_.max_n;
    add(ProbeKind::n_zero, false, "n >= 1", with_n(0));
    add(ProbeKind::n_above_max, false, at_most("n", "max-n", max_n, INT32_MAX), with_n(max_n + 1));
    add(ProbeKind::n_at_max, true, at_most("n", "max-n", max_n, INT32_MAX), with_n(max_n));

    const std::int64_t max_m = b_.max_m;
    const std::string m_rule = at_most("m", "max-m", max_m, INT32_MAX);
    edges_probe(ProbeKind::m_above_max, false, m_rule, max_m + 1);
    edges_probe(ProbeKind::m_at_max, true, m_rule, max_m);

    const auto with_k = [&](std::int64_t k) {
      Draft d = anchor_;
      d.k = k;
      return d.text();
    };
    const std::string k_low = at_least("k", "min-k", b_.min_k, 0);
    const std::string k_high = at_most("k", "max-k", b_.max_k, INT32_MAX);
    // Widened before the step, here and for the other bounds, because one past a 32-bit limit,
    // such as INT32_MIN - 1, does not fit in 32 bits.
    add(ProbeKind::k_below_min, false, k_low, with_k(std::int64_t{b_.min_k} - 1));
    add(ProbeKind::k_above_max, false, k_high, with_k(std::int64_t{b_.max_k} + 1));
    add(ProbeKind::k_at_min, true, k_low, with_k(b_.min_k));
    add(ProbeKind::k_at_max, true, k_high, with_k(b_.max_k));

    // A weight needs an edge to sit on; the probes above work without one.
    if (edged_.edges.empty()) return;
    const auto with_weight = [&](std::int64_t w) {
      Draft d = edged_;
      // The other edges keep weights already in range, so a bad weight counts once.
      d.edges[0].w = w;
      return d.text();
    };
    const std::string w_low = at_least("weight", "min-weight", b_.min_weight, INT32_MIN);
    const std::string w_high = weight_at_most(b_);
    add(ProbeKind::weight_below_min, false, w_low, with_weight(std::int64_t{b_.min_weight} - 1));
    add(ProbeKind::weight_above_max, false, w_high, with_weight(std::int64_t{b_.max_weight} + 1));
    add(ProbeKind::weight_at_min, true, w_low, with_weight(b_.min_weight));
    add(ProbeKind::weight_at_max, true, w_high, with_weight(b_.max_weight));
  }

  // `count` copies of one edge: parallel edges keep an acyclic graph acyclic.
  // Under max-m = 0 the anchor has no edge, but m = 1 still needs one.
  void edges_probe(ProbeKind kind, bool valid, const std::string& rule, std::int64_t count) {
    // The two m probes can part here: max-m = 1000 still gets its probe at the bound, but the one
    // above it would need 1001 edges and is left out.
    if (count < 0 || count > kProbeMaxEdges) return;
    std::optional<Draft> d = edged_;
    if (count > 0 && edged_.edges.empty()) d = plus_edge(edged_, b_);
    if (!d) return;
    // The blank edge is never written: the list can be empty here only when count is 0.
    const Edge64 edge = d->edges.empty() ? Edge64{} : d->edges.front();
    d->edges.assign(static_cast<std::size_t>(count), edge);
    add(kind, valid, rule, d->text());
  }

  // The order matters: members are initialised as declared, and edged_ is computed from b_ and
  // anchor_.
  const Bounds& b_;
  Draft anchor_;
  Draft edged_;  // the anchor, or the anchor with an edge added
  std::vector<Probe> out_;
};

// Written by hand in the order of ProbeKind. A new kind needs an entry here, or all_probe_kinds()
// will not list it.
constexpr std::array kKinds = {
    ProbeKind::missing_number,  ProbeKind::extra_number,     ProbeKind::non_integer,
    ProbeKind::plus_sign,       ProbeKind::leading_zero,     ProbeKind::crlf,
    ProbeKind::no_final_line_end, ProbeKind::self_loop,      ProbeKind::cycle,
    ProbeKind::vertex_zero,     ProbeKind::vertex_above_n,   ProbeKind::n_zero,
    ProbeKind::n_above_max,     ProbeKind::m_above_max,      ProbeKind::k_below_min,
    ProbeKind::k_above_max,     ProbeKind::weight_below_min, ProbeKind::weight_above_max,
    ProbeKind::n_at_max,        ProbeKind::m_at_max,         ProbeKind::k_at_min,
    ProbeKind::k_at_max,        ProbeKind::weight_at_min,    ProbeKind::weight_at_max,
};

}  // namespace

// The span views a constant with static lifetime, so callers may keep it.
std::span<const ProbeKind> all_probe_kinds() { return kKinds; }

std::string_view probe_kind_name(ProbeKind kind) {
  switch (kind) {
    case ProbeKind::missing_number: return "missing-number";
    case ProbeKind::extra_number: return "extra-number";
    case ProbeKind::non_integer: return "non-integer";
    case ProbeKind::plus_sign: return "plus-sign";
    case ProbeKind::leading_zero: return "leading-zero";
    case ProbeKind::crlf: return "crlf";
    case ProbeKind::no_final_line_end: return "no-final-line-end";
    case ProbeKind::self_loop: return "self-loop";
    case ProbeKind::cycle: return "cycle";
    case ProbeKind::vertex_zero: return "vertex-zero";
    case ProbeKind::vertex_above_n: return "vertex-above-n";
    case ProbeKind::n_zero: return "n-zero";
    case ProbeKind::n_above_max: return "n-above-max";
    case ProbeKind::m_above_max: return "m-above-max";
    case ProbeKind::k_below_min: return "k-below-min";
    case ProbeKind::k_above_max: return "k-above-max";
    case ProbeKind::weight_below_min: return "weight-below-min";
    case ProbeKind::weight_above_max: return "weight-above-max";
    case ProbeKind::n_at_max: return "n-at-max";
    case ProbeKind::m_at_max: return "m-at-max";
    case ProbeKind::k_at_min: return "k-at-min";
    case ProbeKind::k_at_max: return "k-at-max";
    case ProbeKind::weight_at_min: return "weight-at-min";
    case ProbeKind::weight_at_max: return "weight-at-max";
  }
  // The switch has no default, so a compiler can warn about a kind without a name; this line is
  // for values that match no enumerator.
  return "unknown";
}

std::vector<Probe> make_probes(std::string_view base, const Bounds& bounds) {
  auto anchor = anchor_of(base, bounds);
  if (!anchor) return {};
  return Maker(bounds, std::move(*anchor)).run();
}

}  // namespace hopsuite::input
