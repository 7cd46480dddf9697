// The input validator: token by token with line and column, then the
// graph checks, reporting the violations it finds.
#include "hopsuite/input/validate.hpp"

#include <algorithm>

#include "hop/arc_lists.hpp"
#include "hopsuite/core/text.hpp"

namespace hopsuite::input {

namespace {

struct Token {
  std::string_view text;
  Position at;
};

// The whitespace before a token, or before the end of the text.
struct Gap {
  std::string_view text;
  Position at;
};

// Walks the text token by token, keeping line and column.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  std::optional<Token> next() {
    gap_.at = here_;
    const std::size_t gap_start = i_;
    while (i_ < text_.size() && is_space(text_[i_])) advance();
    gap_.text = text_.substr(gap_start, i_ - gap_start);
    if (i_ == text_.size()) return std::nullopt;
    Token t{{}, here_};
    const std::size_t start = i_;
    while (i_ < text_.size() && !is_space(text_[i_])) advance();
    t.text = text_.substr(start, i_ - start);
    return t;
  }

  // Where the input ends.
  Position end() const { return here_; }
  // The whitespace that the last call to next() passed over.
  const Gap& gap() const { return gap_; }

 private:
  void advance() {
    if (text_[i_] == '\n') {
      ++here_.line;
      here_.column = 1;
    } else {
      ++here_.column;
    }
    ++i_;
  }

  std::string_view text_;
  std::size_t i_ = 0;
  Position here_;
  Gap gap_;
};

enum class Parse { ok, not_integer, out_of_range };

Parse parse_int32(std::string_view s, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return Parse::not_integer;
  std::uint64_t v = 0;
  for (; i < s.size(); ++i) {
    const unsigned d = static_cast<unsigned char>(s[i]) - static_cast<unsigned>('0');
    if (d >= 10) return Parse::not_integer;
    if (v <= (1ULL << 32)) v = v * 10 + d;
  }
  if (v > (negative ? (1ULL << 31) : (1ULL << 31) - 1)) return Parse::out_of_range;
  value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v))
                   : static_cast<std::int32_t>(v);
  return Parse::ok;
}

class Checker {
 public:
  Checker(std::string_view text, const Bounds& bounds, std::size_t keep)
      : scan_(text), bounds_(bounds), keep_(keep), text_size_(text.size()) {}

  Checked run() {
    out_.n = number({"vertex count n"});
    if (ended_) return finish();
    out_.m = number({"edge count m"});
    if (ended_) return finish();
    out_.k = number({"hop count k"});
    if (ended_) return finish();
    check_header();
    if (!out_.m) return finish();  // the triples cannot be told apart
    const std::int64_t m = std::max<std::int32_t>(*out_.m, 0);
    std::vector<Triple> edges;
    std::vector<Position> at;
    // A triple takes at least six bytes ("1 1 1 "), so the text bounds what m can deliver.
    const auto room = static_cast<std::size_t>(std::min<std::int64_t>(m, static_cast<std::int64_t>(text_size_ / 6 + 1)));
    edges.reserve(room);
    at.reserve(room);
    bool all_parsed = true;
    std::int32_t low = INT32_MAX, high = INT32_MIN;
    for (std::int64_t i = 0; i < m; ++i) {
      Token tail, head, weight;
      const auto u = number({"tail", i + 1}, &tail);
      const auto v = ended_ ? std::nullopt : number({"head", i + 1}, &head);
      const auto w = ended_ ? std::nullopt : number({"weight", i + 1}, &weight);
      if (ended_) break;
      if (!u || !v || !w) {
        all_parsed = false;
        continue;
      }
      check_vertex(*u, "tail", i + 1, tail.at);
      check_vertex(*v, "head", i + 1, head.at);
      check_weight(*w, i + 1, weight.at);
      low = std::min(low, *w);
      high = std::max(high, *w);
      edges.push_back({*u, *v, *w});
      at.push_back(tail.at);
    }
    if (ended_) return finish();
    if (all_parsed && !edges.empty()) {
      out_.min_weight = low;
      out_.max_weight = high;
    }
    if (const auto extra = scan_.next()) {
      report(extra->at, "unexpected text after the last triple: " + escaped(extra->text) +
                            " (only whitespace may follow)");
    } else if (bounds_.strict && scan_.gap().text != "\n") {
      layout(scan_.gap().at,
             scan_.gap().text.empty() ? "the input must end with a line end after the last number"
                                      : "expected a single line end after the last number, found " +
                                            escaped(scan_.gap().text),
             line_ends_);
    }
    finish_layout();
    if (all_parsed) {
      if (!bounds_.allow_cycles) check_cycles(edges, at);
      if (out_.n && out_.k && *out_.m >= 0) out_.problem = Problem{*out_.n, *out_.k, std::move(edges)};
    }
    return finish();
  }

 private:
  // Keeps the `keep_` violations that come first in the file, whatever the
  // order in which they are found (a cycle shows only after the last triple).
  void report(Position at, std::string message) {
    ++out_.total;
    if (keep_ == 0) return;
    const Found f{at, out_.total, std::move(message)};
    if (found_.size() == keep_) {
      if (!(f < found_.front())) return;
      std::pop_heap(found_.begin(), found_.end());
      found_.pop_back();
    }
    found_.push_back(f);
    std::push_heap(found_.begin(), found_.end());
  }

  Checked finish() {
    std::sort_heap(found_.begin(), found_.end());
    for (Found& f : found_) out_.violations.push_back({f.at, std::move(f.message)});
    return std::move(out_);
  }

  // Departures from the canonical layout come in runs (every line of a file
  // with CR LF line ends), so each kind is reported once, at its first
  // place, with the number of further places.
  struct LayoutKind {
    std::uint64_t count = 0;
    std::uint64_t order = 0;  // of its report, among all reports
  };

  void layout(Position at, const std::string& message, LayoutKind& kind) {
    if (kind.count++ > 0) return;
    report(at, "strict layout: " + message);
    kind.order = out_.total;
  }
  void finish_layout() {
    for (const LayoutKind* kind : {&start_, &spaces_, &line_ends_, &number_form_}) {
      if (kind->count <= 1) continue;
      for (Found& f : found_) {
        if (f.order != kind->order) continue;
        f.message += " (and " + plural(static_cast<std::int64_t>(kind->count - 1), "more place", "more places") +
                     " like it)";
      }
    }
  }

  // Canonical separators: none before n, a line end before each tail, a
  // single space elsewhere.
  void check_gap(const std::string& what) {
    const std::string_view want = count_ == 0 ? "" : (count_ >= 3 && (count_ - 3) % 3 == 0) ? "\n" : " ";
    const Gap& gap = scan_.gap();
    if (gap.text == want) return;
    if (want.empty()) {
      layout(gap.at, std::string("expected nothing before the ") + what + ", found " + escaped(gap.text),
             start_);
    } else if (want == " ") {
      layout(gap.at, std::string("expected a single space before the ") + what + ", found " +
                         escaped(gap.text),
             spaces_);
    } else {
      layout(gap.at, std::string("expected a single line end before the ") + what + ", found " +
                         escaped(gap.text),
             line_ends_);
    }
  }

  // What a number is, spelled out only when a message needs it (a million
  // triples would otherwise build a million strings).
  struct What {
    const char* part;         // "vertex count n", or "tail", "head", "weight"
    std::int64_t triple = 0;  // 1-based; 0 in the header
    std::string text() const {
      return triple ? std::string(part) + " of triple " + std::to_string(triple) : std::string(part);
    }
  };

  // Next number; nothing when it is missing (input ended) or malformed.
  std::optional<std::int32_t> number(What what, Token* token = nullptr) {
    const auto t = scan_.next();
    if (!t) {
      std::string msg = "input ends early: the " + what.text() + " is missing";
      if (count_ >= 3) msg += " (m = " + std::to_string(*out_.m) + " triples expected)";
      report(scan_.end(), msg);
      ended_ = true;
      return std::nullopt;
    }
    if (token) *token = *t;
    if (bounds_.strict) check_gap(what.text());
    if (count_ < 3) header_at_[count_] = t->at;
    ++count_;
    std::int32_t value = 0;
    switch (parse_int32(t->text, value)) {
      case Parse::ok:
        if (bounds_.strict && t->text != std::to_string(value)) {
          layout(t->at, "the " + what.text() + " is written " + escaped(t->text) + " instead of \"" +
                            std::to_string(value) + "\"",
                 number_form_);
        }
        return value;
      case Parse::not_integer:
        report(t->at, "the " + what.text() + " " + escaped(t->text) + " is not a decimal integer");
        return std::nullopt;
      case Parse::out_of_range:
        report(t->at, "the " + what.text() + " " + escaped(t->text) + " is outside the 32-bit signed range");
        return std::nullopt;
    }
    return std::nullopt;
  }

  void check_header() {
    const auto range = [&](const std::optional<std::int32_t>& x, int i, const char* name,
                           const char* what, std::int32_t low, std::int32_t high) {
      if (!x) return;
      const std::string head = std::string(name) + " = " + std::to_string(*x) + ": the " + what;
      if (*x < low) report(header_at_[i], head + " must be at least " + std::to_string(low));
      if (*x > high) report(header_at_[i], head + " must be at most " + std::to_string(high));
    };
    range(out_.n, 0, "n", "vertex count", 1, bounds_.max_n);
    range(out_.m, 1, "m", "edge count", 0, bounds_.max_m);
    range(out_.k, 2, "k", "hop count", bounds_.min_k, bounds_.max_k);
  }

  bool vertices_checkable() const { return out_.n && *out_.n >= 1; }

  void check_vertex(std::int32_t x, const char* role, std::int64_t triple, Position at) {
    if (!vertices_checkable() || (x >= 1 && x <= *out_.n)) return;
    report(at, "triple " + std::to_string(triple) + ": " + role + " " + std::to_string(x) +
                   " is not a vertex number from 1 to n = " + std::to_string(*out_.n));
  }

  void check_weight(std::int32_t w, std::int64_t triple, Position at) {
    if (w >= bounds_.min_weight && w <= bounds_.max_weight) return;
    const std::string where = "triple " + std::to_string(triple);
    if (w > bounds_.max_weight) {
      report(at, where + ": weight " + std::to_string(w) +
                     (bounds_.max_weight == hop::INF - 1
                          ? std::string(" is not below INF = ") + std::to_string(hop::INF)
                          : " is above the largest allowed weight " + std::to_string(bounds_.max_weight)));
    } else if (w < bounds_.min_weight) {
      report(at, where + ": weight " + std::to_string(w) + " is below the smallest allowed weight " +
                     std::to_string(bounds_.min_weight));
    }
  }

  // Self-loops one by one, then one directed cycle among the other edges.
  void check_cycles(const std::vector<Triple>& edges, const std::vector<Position>& at) {
    if (!vertices_checkable()) return;
    const std::vector<std::size_t> arcs = arcs_reporting_loops(edges, at);
    const VertexIds ids(*out_.n, edges, arcs);
    hop::ArcLists lists;
    lists.build(ids.count(), arcs.size(), [&](std::size_t i) { return ids.of(edges[arcs[i]].u); },
                [&](std::size_t i) { return ids.of(edges[arcs[i]].v); });
    if (lists.acyclic()) return;
    report_cycle(edges, at, cycle_among_left(edges, arcs, ids, lists));
  }

  // The edges between two vertices of the graph that are not self-loops,
  // each self-loop reported on the way.
  std::vector<std::size_t> arcs_reporting_loops(const std::vector<Triple>& edges, const std::vector<Position>& at) {
    const std::int32_t n = *out_.n;
    std::vector<std::size_t> arcs;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const Triple& e = edges[i];
      if (e.u < 1 || e.u > n || e.v < 1 || e.v > n) continue;
      if (e.u == e.v) {
        report(at[i], "triple " + std::to_string(i + 1) + ": self-loop " + std::to_string(e.u) +
                          " -> " + std::to_string(e.v) + ": the graph must be acyclic");
        continue;
      }
      arcs.push_back(i);
    }
    return arcs;
  }

  // Only the vertices that edges touch matter (n itself may be huge), so
  // they are numbered 0, 1, ... in increasing order; when n is not far above
  // the edge count, vertex x is simply x - 1 (no sort, no searches).
  class VertexIds {
   public:
    VertexIds(std::int32_t n, const std::vector<Triple>& edges, const std::vector<std::size_t>& arcs)
        : dense_(static_cast<std::uint64_t>(n) <= 2 * static_cast<std::uint64_t>(edges.size()) + 1024),
          n_(static_cast<std::size_t>(n)) {
      if (dense_) return;
      for (const std::size_t a : arcs) {
        ids_.push_back(edges[a].u);
        ids_.push_back(edges[a].v);
      }
      std::sort(ids_.begin(), ids_.end());
      ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
    }
    std::size_t count() const { return dense_ ? n_ : ids_.size(); }
    std::size_t of(std::int32_t x) const {
      if (dense_) return static_cast<std::size_t>(x - 1);
      return static_cast<std::size_t>(std::lower_bound(ids_.begin(), ids_.end(), x) - ids_.begin());
    }

   private:
    bool dense_;
    std::size_t n_;
    std::vector<std::int32_t> ids_;
  };

  // Every vertex left over has an in-arc from another left-over vertex, so
  // walking such in-arcs backwards must come round to a vertex again. The
  // arcs of that cycle in forward order, starting with the earliest in the input.
  static std::vector<std::size_t> cycle_among_left(const std::vector<Triple>& edges, const std::vector<std::size_t>& arcs,
                                                   const VertexIds& ids, const hop::ArcLists& lists) {
    const std::size_t count = ids.count();
    std::vector<std::int64_t> into(count, -1);
    for (const std::size_t a : arcs) {
      const std::size_t u = ids.of(edges[a].u), v = ids.of(edges[a].v);
      if (lists.left(u) && lists.left(v) && into[v] < 0) into[v] = static_cast<std::int64_t>(a);
    }
    std::size_t x = 0;
    while (!lists.left(x)) ++x;
    std::vector<std::int64_t> seen(count, -1);
    std::vector<std::size_t> walk;
    while (seen[x] < 0) {
      seen[x] = static_cast<std::int64_t>(walk.size());
      walk.push_back(x);
      x = ids.of(edges[static_cast<std::size_t>(into[x])].u);
    }
    std::vector<std::size_t> cycle;
    for (auto j = static_cast<std::size_t>(seen[x]); j < walk.size(); ++j) {
      cycle.push_back(static_cast<std::size_t>(into[walk[j]]));
    }
    std::reverse(cycle.begin(), cycle.end());
    std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
    return cycle;
  }

  // The cycle as a path and its triples, the first twelve of each.
  void report_cycle(const std::vector<Triple>& edges, const std::vector<Position>& at,
                    const std::vector<std::size_t>& cycle) {
    std::string path = std::to_string(edges[cycle[0]].u);
    std::string triples;
    const std::size_t shown = std::min<std::size_t>(cycle.size(), 12);
    for (std::size_t j = 0; j < shown; ++j) {
      path += " -> " + std::to_string(edges[cycle[j]].v);
      triples += (j ? ", " : "") + std::to_string(cycle[j] + 1);
    }
    if (shown < cycle.size()) {
      path += " -> ...";
      triples += ", ...";
    }
    report(at[cycle[0]], "directed cycle " + path + " (triples " + triples +
                             "): the graph must be acyclic");
  }

  struct Found {
    Position at;
    std::uint64_t order;  // the order found, among equal positions
    std::string message;
    bool operator<(const Found& o) const {
      if (at.line != o.at.line) return at.line < o.at.line;
      if (at.column != o.at.column) return at.column < o.at.column;
      return order < o.order;
    }
  };

  Scanner scan_;
  Bounds bounds_;
  std::vector<Found> found_;  // a heap, the last in file order on top
  LayoutKind start_, spaces_, line_ends_, number_form_;
  std::size_t keep_;
  std::size_t text_size_;
  Checked out_;
  bool ended_ = false;
  std::size_t count_ = 0;
  Position header_at_[3];
};

// The common case at the speed of reading: a valid input written in the
// usual forms. At the first doubt (a sign, a long number, a violation, a
// possible cycle among few edges) it gives up, and the checker above, which
// knows where and why, takes over; so it never accepts what that one rejects.
class FastPath {
  static bool space(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t'; }

  // Per thread and kept between inputs: an audit validates one large input
  // after another, and fresh pages cost more here than the parsing.
  struct Buffers {
    std::vector<std::uint32_t> tails, heads;
    hop::ArcLists arcs;
  };

 public:
  FastPath(std::string_view text, const Bounds& bounds)
      : p_(text.data()), end_(text.data() + text.size()), size_(text.size()), bounds_(bounds) {}

  std::optional<Checked> run(bool with_problem) {
    std::int32_t n = 0, m = 0, k = 0;
    if (!number(n) || !number(m) || !number(k)) return std::nullopt;
    if (n < 1 || n > bounds_.max_n || m < 0 || m > bounds_.max_m || k < bounds_.min_k || k > bounds_.max_k) {
      return std::nullopt;
    }
    // A triple takes at least six bytes: more cannot be there.
    if (static_cast<std::uint64_t>(m) > size_ / 6 + 1) return std::nullopt;
    const auto edges = static_cast<std::size_t>(m);
    thread_local Buffers b;
    b.tails.resize(edges);
    b.heads.resize(edges);
    std::vector<Triple> kept(with_problem ? edges : 0);
    bool unit = true;
    std::int32_t low = INT32_MAX, high = INT32_MIN;
    for (std::size_t i = 0; i < edges; ++i) {
      std::int32_t u = 0, v = 0, w = 0;
      if (!number(u) || !number(v) || !number(w)) return std::nullopt;
      if (u < 1 || u > n || v < 1 || v > n) return std::nullopt;
      if (w < bounds_.min_weight || w > bounds_.max_weight) return std::nullopt;
      if (u == v && !bounds_.allow_cycles) return std::nullopt;
      b.tails[i] = static_cast<std::uint32_t>(u);
      b.heads[i] = static_cast<std::uint32_t>(v);
      unit &= w == 1;
      low = std::min(low, w);
      high = std::max(high, w);
      if (with_problem) kept[i] = {u, v, w};
    }
    const char* gap = p_;
    while (p_ < end_ && space(*p_)) ++p_;
    if (p_ != end_) return std::nullopt;
    if (bounds_.strict && std::string_view(gap, static_cast<std::size_t>(p_ - gap)) != "\n") return std::nullopt;
    if (!bounds_.allow_cycles && !acyclic(n, edges, b)) return std::nullopt;
    Checked c;
    c.n = n;
    c.m = m;
    c.k = k;
    c.unit_weights = unit;
    if (edges > 0) {
      c.min_weight = low;
      c.max_weight = high;
    }
    if (with_problem) c.problem = Problem{n, k, std::move(kept)};
    return c;
  }

 private:
  // The next number when it is a plain decimal of at most ten digits within
  // the 32-bit range (and, strictly, canonical with its canonical gap).
  [[gnu::always_inline]] bool number(std::int32_t& out) {
    const char* gap = p_;
    while (p_ < end_ && space(*p_)) ++p_;
    if (p_ == end_) return false;
    if (bounds_.strict) {
      const std::string_view want = count_ == 0 ? "" : count_ % 3 == 0 ? "\n" : " ";
      if (std::string_view(gap, static_cast<std::size_t>(p_ - gap)) != want) return false;
    }
    const bool negative = *p_ == '-';
    p_ += negative;
    const char* digits = p_;
    std::uint64_t v = 0;
    while (p_ < end_ && static_cast<unsigned>(*p_ - '0') < 10) {
      v = v * 10 + static_cast<unsigned>(*p_ - '0');
      ++p_;
      if (p_ - digits > 10) return false;
    }
    if (p_ == digits || (p_ < end_ && !space(*p_))) return false;
    if (bounds_.strict && ((*digits == '0' && p_ - digits > 1) || (negative && v == 0))) return false;
    if (v > (negative ? (1ULL << 31) : (1ULL << 31) - 1)) return false;
    out = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v));
    ++count_;
    return true;
  }

  // A huge n with few edges is left to the checker, which numbers only the
  // vertices the edges touch.
  static bool acyclic(std::int32_t n, std::size_t edges, Buffers& b) {
    if (static_cast<std::uint64_t>(n) > 2 * static_cast<std::uint64_t>(edges) + 1024) return false;
    b.arcs.build(static_cast<std::size_t>(n), edges, [&](std::size_t i) { return b.tails[i] - 1; },
                 [&](std::size_t i) { return b.heads[i] - 1; });
    return b.arcs.acyclic();
  }

  const char* p_;
  const char* end_;
  std::size_t size_;
  const Bounds& bounds_;
  std::size_t count_ = 0;
};

}  // namespace

std::optional<Checked> check_valid_fast(std::string_view text, const Bounds& bounds, bool with_problem) {
  return FastPath(text, bounds).run(with_problem);
}

Checked check_in_detail(std::string_view text, const Bounds& bounds, std::size_t keep) {
  Checked c = Checker(text, bounds, keep).run();
  c.unit_weights = c.problem && unit_weights(*c.problem);
  return c;
}

Position position_after(std::string_view text) {
  const std::size_t last_line_end = text.rfind('\n');
  const std::size_t line_start = last_line_end == std::string_view::npos ? 0 : last_line_end + 1;
  return {static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1,
          static_cast<std::uint64_t>(text.size() - line_start) + 1};
}

Checked check_input(std::string_view text, const Bounds& bounds, std::size_t keep, bool with_problem) {
  if (auto fast = check_valid_fast(text, bounds, with_problem)) return std::move(*fast);
  return check_in_detail(text, bounds, keep);
}

}  // namespace hopsuite::input
