// Probes for a setter's validator: each is what hopsuite's validator says it
// is (an invalid one breaks exactly one rule), the kinds that fit a group's
// bounds are all there, and they stay small and near the group's base.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "hop/contract.hpp"
#include "hopsuite/input/bound_args.hpp"
#include "hopsuite/input/generator.hpp"
#include "hopsuite/input/probes.hpp"
#include "hopsuite/input/validate.hpp"

namespace {

namespace input = hopsuite::input;

using hopsuite::input::Bounds;
using hopsuite::input::Probe;
using hopsuite::input::ProbeKind;
using Kinds = std::set<input::ProbeKind>;

// Narrows the default bounds, those of the data model, by options written as on the command line,
// so a table row needs to name just what it changes. A misspelt option fails the test through
// EXPECT and the run goes on with what was parsed: an ASSERT cannot stand in a function that
// returns a value.
input::Bounds bounds_of(const std::string& args) {
  const hopsuite::input::BoundArgs parsed = hopsuite::input::parse_bound_args(args);
  EXPECT_TRUE(parsed.unknown.empty() && parsed.errors.empty()) << args;
  return hopsuite::input::narrowed(input::Bounds{}, parsed);
}

// Union. The left side is taken by value, so a chain such as kAlways + kLoops + kVertices grows a
// copy and leaves the constants as they are.
Kinds operator+(Kinds a, const Kinds& b) {
  a.insert(b.begin(), b.end());
  return a;
}
// Difference. Erasing a kind that is absent does nothing, so needed - kinds in the property below
// is exactly what is missing, whatever else was made.
Kinds operator-(Kinds a, const Kinds& b) {
  for (const input::ProbeKind k : b) a.erase(k);
  return a;
}

// The kinds as text, so that a failed comparison prints names and not enum values. A std::set
// iterates in the enum's order, so equal sets give equal strings; the reverse leans on the names
// being distinct, which EveryKindHasItsOwnName checks.
std::string names(const Kinds& kinds) {
  std::string out;
  for (const input::ProbeKind k : kinds) {
    if (!out.empty()) out += ' ';
    out += hopsuite::input::probe_kind_name(k);
  }
  return out;
}

// Drops order and repeats, so a list with one kind twice looks right here; the strict order
// checked in expect_sound catches that.
Kinds kinds_of(const std::vector<input::Probe>& probes) {
  Kinds out;
  for (const input::Probe& p : probes) out.insert(p.kind);
  return out;
}

// Made whenever the bounds admit an input.
const Kinds kAlways = {input::ProbeKind::missing_number, input::ProbeKind::extra_number, input::ProbeKind::non_integer,
                       input::ProbeKind::n_zero,         input::ProbeKind::n_above_max,  input::ProbeKind::k_below_min,
                       input::ProbeKind::k_above_max,    input::ProbeKind::n_at_max,     input::ProbeKind::k_at_min,
                       input::ProbeKind::k_at_max};
// Expected with --strict alone. With a free layout such inputs are no violation: the base in
// ChangeOneThingOfTheBaseAndNameTheRule has CR LF and no last line end and is still valid.
const Kinds kLayout = {input::ProbeKind::plus_sign, input::ProbeKind::leading_zero, input::ProbeKind::crlf, input::ProbeKind::no_final_line_end};
// Faults as long as cycles are refused, so --allow-cycles takes both away. The self-loop needs one
// edge and the cycle two, which is why --max-m 1 loses just the cycle.
const Kinds kLoops = {input::ProbeKind::self_loop, input::ProbeKind::cycle};
// These need an edge to carry the bad vertex. Under "--max-n 1" without cycles no edge can exist
// and the kinds are absent; with cycles allowed a self-loop carries them.
const Kinds kVertices = {input::ProbeKind::vertex_zero, input::ProbeKind::vertex_above_n};
// They need an edge too. The two beyond the bounds are invalid, the two at the bounds valid.
const Kinds kWeights = {input::ProbeKind::weight_below_min, input::ProbeKind::weight_above_max, input::ProbeKind::weight_at_min,
                        input::ProbeKind::weight_at_max};
// An m probe writes out as many edges as its m says, so it is expected for small bounds only:
// --max-m 999 gives probes of 999 and 1000 edges, --max-m 1000 just the one of 1000, and the
// default bound neither.
const Kinds kEdges = {input::ProbeKind::m_above_max, input::ProbeKind::m_at_max};

bool is_edges_probe(input::ProbeKind k) { return kEdges.count(k) > 0; }

// What every list of probes must hold: each confirmed by the validator (an
// invalid one with a single violation), one per kind in the kinds' order,
// small unless it is an m probe, with a rule, and the same on a second call.
void expect_sound(const std::vector<input::Probe>& probes, std::string_view base, const input::Bounds& bounds,
                  const std::string& label) {
  for (std::size_t i = 0; i < probes.size(); ++i) {
    const input::Probe& p = probes[i];
    // Carries the whole input, because the failure message is all a maintainer sees of a generated
    // probe.
    const std::string what = label + " " + std::string(hopsuite::input::probe_kind_name(p.kind)) + ":\n" + p.input;
    // Judged under the very bounds the probes were made for; other bounds could make a probe at
    // the limit valid or invalid for another reason.
    const hopsuite::input::Checked c = hopsuite::input::check_input(p.input, bounds);
    if (p.valid) {
      // The message of the first violation is read only if there is one, as this text may also be
      // evaluated while the list is empty.
      EXPECT_TRUE(c.valid()) << what << (c.violations.empty() ? "" : c.violations[0].message);
    } else {
      // Exactly one violation, not at least one: with two broken rules a setter's validator could
      // reject the probe for the other rule and its hole would stay hidden.
      EXPECT_EQ(c.total, 1u) << what;
    }
    EXPECT_FALSE(p.rule.empty()) << what;
    if (i > 0) {
      // Strictly less checks two things at once: the order of the enum, and that no kind comes
      // twice.
      EXPECT_LT(probes[i - 1].kind, p.kind) << what;
    }
    if (!is_edges_probe(p.kind)) {
      // The m probes are exempt because they grow with the bound: 1000 lines such as "1 2 1" take
      // 6000 bytes.
      EXPECT_LT(p.input.size(), 2048u) << what;
    }
  }
  const std::vector<input::Probe> again = hopsuite::input::make_probes(base, bounds);
  // Stops the helper before the loop below could index past the end of a shorter second list.
  ASSERT_EQ(again.size(), probes.size()) << label;
  for (std::size_t i = 0; i < probes.size(); ++i) {
    EXPECT_TRUE(again[i].kind == probes[i].kind && again[i].valid == probes[i].valid &&
                again[i].rule == probes[i].rule && again[i].input == probes[i].input)
        << label << " " << hopsuite::input::probe_kind_name(probes[i].kind);
  }
}

// args is a std::string and not a char pointer because some rows append " --strict" to the shared
// narrow options.
struct KindsCase {
  std::string args;
  const char* base;
  Kinds expected;
};

TEST(Probes, EachGroupGetsExactlyTheKindsItsBoundsLeaveRoomFor) {
  // What the default bounds leave room for: edges are possible and cycles are refused, but the
  // layout is free and m may grow too large to write out. Each row adds or takes away from here.
  const Kinds usual = kAlways + kLoops + kVertices + kWeights;
  const char* narrow = "--max-n 5 --max-m 4 --max-k 3 --min-weight 1 --max-weight 9";
  const std::vector<KindsCase> cases = {
      // The data model: no m probe (a million edges), layout is free.
      {"", "", usual},
      {"--strict", "", usual + kLayout},
      {narrow, "", usual + kEdges},
      {std::string(narrow) + " --strict", "", usual + kEdges + kLayout},
      {narrow, "3 2 2\n1 2 4\n2 3 5\n", usual + kEdges},
      {"--allow-cycles", "", usual - kLoops},
      {"--allow-cycles --strict", "3 3 0\n1 2 5\n2 3 5\n3 1 5\n", usual - kLoops + kLayout},
      // One vertex: with cycles allowed it carries self-loops.
      {"--allow-cycles --max-n 1 --max-m 3", "", usual - kLoops + kEdges},
      // One vertex and an acyclic graph: no edge at all.
      {"--max-n 1", "", kAlways},
      {"--max-n 1 --max-m 0", "", kAlways + Kinds{input::ProbeKind::m_at_max}},
      // No edge allowed, but m = 1 still makes a probe.
      {"--max-m 0 --min-k 2 --max-k 2", "", kAlways + kEdges},
      // A base without edges gets one for the edge probes.
      {narrow, "4 0 1\n", usual + kEdges},
      // A single edge leaves no room for the second edge of a cycle.
      {"--max-m 1", "", usual + kEdges - Kinds{input::ProbeKind::cycle}},
      // The m probes up to a thousand edges.
      {"--max-m 999", "", usual + kEdges},
      {"--max-m 1000", "", usual + Kinds{input::ProbeKind::m_at_max}},
      // Bounds that admit no input at all.
      {"--min-k 3 --max-k 2", "", {}},
      {"--max-n 0", "", {}},
  };
  for (const KindsCase& c : cases) {
    const std::string label = "[" + c.args + "] base \"" + c.base + "\"";
    const input::Bounds bounds = bounds_of(c.args);
    const std::vector<input::Probe> probes = hopsuite::input::make_probes(c.base, bounds);
    // Compares the exact set, so a kind too many fails as well as one missing. For bounds that
    // admit no input both strings are empty.
    EXPECT_EQ(names(kinds_of(probes)), names(c.expected)) << label;
    expect_sound(probes, c.base, bounds, label);
  }
}

// One row picks a single kind out of the list made for args and base and gives its full text. An
// empty base stands for the made-up one, "2 1 1" with the edge "1 2 1", as the rows for the data
// model's limits show.
struct ExactCase {
  const char* args;
  const char* base;
  input::ProbeKind kind;
  bool valid;
  const char* rule;
  const char* input;
};

// Probes sit next to the base (rewritten canonically) and change one thing;
// the rules name the bound and its value.
TEST(Probes, ChangeOneThingOfTheBaseAndNameTheRule) {
  // The five bounds are five different numbers, so a rule that names the wrong bound or value
  // cannot pass by chance.
  const char* narrow = "--max-n 5 --max-m 4 --max-k 3 --min-weight 1 --max-weight 9";
  // Two blanks, a CR LF and a missing last line end: none of them appears in the expected inputs,
  // which shows that the base is rewritten before one thing is changed.
  const char* base = "3  2 2\r\n1 2 4\n2 3 5";  // valid when the layout is free
  // The cycle rows show how room is found. Under max-m 4 the first edge "1 2 4" is added again
  // reversed as "2 1 4" and m goes from 2 to 3. Under --max-m 2 there is no room for a third edge,
  // so the reversed one takes the place of the last and m stays 2. The m probes repeat the first
  // edge, here five times for max-m + 1.
  const std::vector<ExactCase> cases = {
      {narrow, base, input::ProbeKind::missing_number, false, "n m k, then m = 2 triples u v w", "3 2 2\n1 2 4\n2 3\n"},
      {narrow, base, input::ProbeKind::extra_number, false, "nothing but whitespace after the last triple",
       "3 2 2\n1 2 4\n2 3 5 1\n"},
      {narrow, base, input::ProbeKind::non_integer, false, "every number a decimal integer", "3 2 2\n1 2 4\n2 3 5.5\n"},
      {narrow, base, input::ProbeKind::self_loop, false, "no self-loop", "3 2 2\n1 1 4\n2 3 5\n"},
      {narrow, base, input::ProbeKind::cycle, false, "no directed cycle", "3 3 2\n1 2 4\n2 3 5\n2 1 4\n"},
      {"--max-m 2", "3 2 2\n1 2 4\n2 3 5\n", input::ProbeKind::cycle, false, "no directed cycle", "3 2 2\n1 2 4\n2 1 4\n"},
      {narrow, base, input::ProbeKind::vertex_zero, false, "vertex numbers from 1 to n = 3", "3 2 2\n0 2 4\n2 3 5\n"},
      {narrow, base, input::ProbeKind::vertex_above_n, false, "vertex numbers from 1 to n = 3", "3 2 2\n1 4 4\n2 3 5\n"},
      {narrow, base, input::ProbeKind::n_zero, false, "n >= 1", "0 0 2\n"},
      {narrow, base, input::ProbeKind::n_above_max, false, "n <= max-n = 5", "6 2 2\n1 2 4\n2 3 5\n"},
      {narrow, base, input::ProbeKind::n_at_max, true, "n <= max-n = 5", "5 2 2\n1 2 4\n2 3 5\n"},
      {narrow, base, input::ProbeKind::m_above_max, false, "m <= max-m = 4",
       "3 5 2\n1 2 4\n1 2 4\n1 2 4\n1 2 4\n1 2 4\n"},
      {narrow, base, input::ProbeKind::m_at_max, true, "m <= max-m = 4", "3 4 2\n1 2 4\n1 2 4\n1 2 4\n1 2 4\n"},
      {narrow, base, input::ProbeKind::k_below_min, false, "k >= 0", "3 2 -1\n1 2 4\n2 3 5\n"},
      {narrow, base, input::ProbeKind::k_above_max, false, "k <= max-k = 3", "3 2 4\n1 2 4\n2 3 5\n"},
      {narrow, base, input::ProbeKind::k_at_min, true, "k >= 0", "3 2 0\n1 2 4\n2 3 5\n"},
      {narrow, base, input::ProbeKind::k_at_max, true, "k <= max-k = 3", "3 2 3\n1 2 4\n2 3 5\n"},
      {narrow, base, input::ProbeKind::weight_below_min, false, "weight >= min-weight = 1", "3 2 2\n1 2 0\n2 3 5\n"},
      {narrow, base, input::ProbeKind::weight_above_max, false, "weight <= max-weight = 9", "3 2 2\n1 2 10\n2 3 5\n"},
      {narrow, base, input::ProbeKind::weight_at_min, true, "weight >= min-weight = 1", "3 2 2\n1 2 1\n2 3 5\n"},
      {narrow, base, input::ProbeKind::weight_at_max, true, "weight <= max-weight = 9", "3 2 2\n1 2 9\n2 3 5\n"},
      // Strictly, the layout itself.
      {"--strict", "2 1 1\n1 2 7\n", input::ProbeKind::plus_sign, false, "numbers written without a plus sign",
       "+2 1 1\n1 2 7\n"},
      {"--strict", "2 1 1\n1 2 7\n", input::ProbeKind::leading_zero, false, "numbers written without leading zeros",
       "02 1 1\n1 2 7\n"},
      {"--strict", "2 1 1\n1 2 7\n", input::ProbeKind::crlf, false, "LF line ends, not CR LF", "2 1 1\r\n1 2 7\r\n"},
      {"--strict", "2 1 1\n1 2 7\n", input::ProbeKind::no_final_line_end, false, "a line end after the last line",
       "2 1 1\n1 2 7"},
      // At the data model's own limits: past 32 bits, and INF.
      {"", "", input::ProbeKind::n_above_max, false, "n <= 2147483647 (a 32-bit number)", "2147483648 1 1\n1 2 1\n"},
      {"", "", input::ProbeKind::n_at_max, true, "n <= 2147483647 (a 32-bit number)", "2147483647 1 1\n1 2 1\n"},
      {"", "", input::ProbeKind::k_above_max, false, "k <= 2147483647 (a 32-bit number)", "2 1 2147483648\n1 2 1\n"},
      {"", "", input::ProbeKind::weight_above_max, false, "weight < INF = 1073741823", "2 1 1\n1 2 1073741823\n"},
      {"", "", input::ProbeKind::weight_at_max, true, "weight < INF = 1073741823", "2 1 1\n1 2 1073741822\n"},
      {"", "", input::ProbeKind::weight_below_min, false, "weight >= -2147483648 (a 32-bit number)",
       "2 1 1\n1 2 -2147483649\n"},
      {"--min-k 2", "", input::ProbeKind::k_below_min, false, "k >= min-k = 2", "2 1 1\n1 2 1\n"},
      // With a base of no edges, an edge is added for the edge probes only.
      {narrow, "4 0 1\n", input::ProbeKind::k_at_max, true, "k <= max-k = 3", "4 0 3\n"},
      {narrow, "4 0 1\n", input::ProbeKind::vertex_above_n, false, "vertex numbers from 1 to n = 4", "4 1 1\n1 5 1\n"},
      // A self-loop is no fault here, and n = 1 forces one.
      {"--allow-cycles --max-n 1 --max-m 3", "", input::ProbeKind::m_at_max, true, "m <= max-m = 3",
       "1 3 1\n1 1 1\n1 1 1\n1 1 1\n"},
      {"--max-m 0", "", input::ProbeKind::m_above_max, false, "m <= max-m = 0", "2 1 1\n1 2 1\n"},
  };
  for (const ExactCase& c : cases) {
    const std::string label = std::string("[") + c.args + "] " + std::string(hopsuite::input::probe_kind_name(c.kind));
    const std::vector<input::Probe> probes = hopsuite::input::make_probes(c.base, bounds_of(c.args));
    const auto p = std::find_if(probes.begin(), probes.end(), [&](const input::Probe& x) { return x.kind == c.kind; });
    // A kind that was not made ends the test here; the lines below would otherwise dereference the
    // end iterator.
    ASSERT_NE(p, probes.end()) << label;
    EXPECT_EQ(p->valid, c.valid) << label;
    EXPECT_EQ(p->rule, c.rule) << label;
    EXPECT_EQ(p->input, c.input) << label;
  }
}

// An invalid base, one too large to paste, and none at all give the same
// made-up base.
TEST(Probes, SetsAsideABaseThatIsInvalidOrLarge) {
  // Wide enough in n and m for the large base below to be valid, yet with max-m under 1000, so
  // both m probes are made and compared too.
  const input::Bounds bounds = bounds_of("--max-n 500 --max-m 400 --max-k 3 --min-weight 1 --max-weight 9");
  std::string large = "500 399 1\n";
  // A chain 1, 2, ... 400, which has no cycle, with each weight at the maximum 9. Its 399 edges
  // match the m of the header, and the text comes to 3786 bytes.
  for (int i = 1; i < 400; ++i) large += std::to_string(i) + " " + std::to_string(i + 1) + " 9\n";
  ASSERT_GT(large.size(), hopsuite::input::kProbeBaseBytes);
  // Together with the size check above this leaves size as the one reason to set the base aside;
  // an invalid base would be dropped anyway and prove nothing.
  ASSERT_TRUE(hopsuite::input::check_input(large, bounds).valid());
  const std::vector<input::Probe> made_up = hopsuite::input::make_probes("", bounds);
  ASSERT_FALSE(made_up.empty());
  EXPECT_EQ(made_up.front().kind, input::ProbeKind::missing_number);
  // The made-up base "2 1 1", "1 2 1" without its last number.
  EXPECT_EQ(made_up.front().input, "2 1 1\n1 2\n");
  // One base for each way of being invalid: n = 600 above 500, a triple more than m = 1 announces,
  // a weight of 10 above 9, and text that is no number.
  for (const char* base : {"600 1 1\n1 2 1\n", "2 1 1\n2 1 1\n1 2 1\n", "2 1 1\n1 2 10\n", "x"}) {
    ASSERT_FALSE(hopsuite::input::check_input(base, bounds).valid()) << base;
    const std::vector<input::Probe> probes = hopsuite::input::make_probes(base, bounds);
    EXPECT_EQ(names(kinds_of(probes)), names(kinds_of(made_up))) << base;
    // The smaller size keeps the index in range when the EXPECT above has already failed on lists
    // of different length.
    for (std::size_t i = 0; i < std::min(probes.size(), made_up.size()); ++i) {
      EXPECT_EQ(probes[i].input, made_up[i].input) << base;
    }
  }
  const std::vector<input::Probe> from_large = hopsuite::input::make_probes(large, bounds);
  // An assertion, as the next line indexes both lists by the size of made_up.
  ASSERT_EQ(from_large.size(), made_up.size());
  for (std::size_t i = 0; i < made_up.size(); ++i) EXPECT_EQ(from_large[i].input, made_up[i].input);
}

TEST(Probes, EveryKindHasItsOwnName) {
  std::set<std::string_view> seen;
  for (const input::ProbeKind k : hopsuite::input::all_probe_kinds()) {
    const std::string_view name = hopsuite::input::probe_kind_name(k);
    // insert reports false for a name already seen, so a kind copied without a name of its own is
    // caught.
    EXPECT_TRUE(seen.insert(name).second) << name;
    EXPECT_EQ(name.find('_'), std::string_view::npos) << name;
  }
  // The sets above add up to it: 10 kinds in kAlways, 4 in kLayout, 2 each in kLoops, kVertices
  // and kEdges, and 4 in kWeights. A new kind must change this number and join one of the sets.
  EXPECT_EQ(seen.size(), 24u);
  EXPECT_EQ(hopsuite::input::probe_kind_name(input::ProbeKind::no_final_line_end), "no-final-line-end");
}

// True about once in `times`, whatever the generation size.
bool once_in(int times) { return *rc::gen::weightedElement<bool>({{1, true}, {times - 1, false}}); }

// Random bounds that admit at least one input: n may be 1, m may be 0, and neither k nor the
// weights get an empty range. The property relies on this when it asks for kAlways. A bound that
// is not drawn keeps its default, so the data model's limits are mixed with small ones. The upper
// end of inRange is excluded: max_n is 1 to 8.
input::Bounds small_bounds() {
  input::Bounds b;
  if (!once_in(5)) b.max_n = *rc::gen::inRange(1, 9);
  if (!once_in(4)) b.max_m = *rc::gen::inRange(0, 13);
  b.min_k = *rc::gen::inRange(0, 4);
  if (!once_in(4)) b.max_k = b.min_k + *rc::gen::inRange(0, 5);
  if (!once_in(4)) b.min_weight = *rc::gen::inRange(-5, 6);
  // Starts from min_weight, so the maximum is never below it. If min_weight kept its default, the
  // start is -20 and the maximum falls between -20 and -11, which gives negative maxima a chance.
  if (!once_in(4)) b.max_weight = std::max(b.min_weight, -20) + *rc::gen::inRange(0, 10);
  b.allow_cycles = *rc::gen::arbitrary<bool>();
  b.strict = *rc::gen::arbitrary<bool>();
  return b;
}

// A random input within the bounds.
std::string small_base(const input::Bounds& b) {
  hopsuite::input::GenOptions o;
  o.n = *rc::gen::inRange(1, std::min(b.max_n, 8) + 1);
  // One vertex can carry nothing but self-loops, so without cycles m has to be 0.
  const bool edges_fit = o.n > 1 || b.allow_cycles;
  o.m = edges_fit ? *rc::gen::inRange(0, std::min(b.max_m, 12) + 1) : 0;
  // At most five above min_k, so a default max_k does not make the range huge.
  o.k = *rc::gen::inRange(b.min_k, std::min(b.max_k, b.min_k + 5) + 1);
  // A window of weights inside the bounds. With max_weight -15 and the default minimum, low is -35
  // and the upper end min(-15, -5) = -15. With weights 3 to 7 low is 3 and the upper end 7.
  const std::int32_t low = std::max(b.min_weight, std::min(b.max_weight, 0) - 20);
  o.weights = {low, std::min(b.max_weight, low + 30)};
  o.cycles = b.allow_cycles && *rc::gen::arbitrary<bool>();
  // With n = 1 self-loops must be on, or the generator would have no edge to place for m above 0.
  o.self_loops = b.allow_cycles && (o.n == 1 || *rc::gen::arbitrary<bool>());
  // Needed for the larger m: two vertices without cycles have a single possible edge, yet m may be
  // as high as 12.
  o.parallel = true;
  o.seed = *rc::gen::arbitrary<std::uint64_t>();
  return hopsuite::input::to_text(hopsuite::input::generate(o));
}

RC_GTEST_PROP(ProbesProperty, EveryProbeIsWhatTheValidatorSaysItIs, ()) {
  const input::Bounds b = small_bounds();
  std::string base = once_in(6) ? std::string() : small_base(b);
  if (once_in(6)) base += " 1";  // mostly an invalid base: a made-up one is used
  const std::vector<input::Probe> probes = hopsuite::input::make_probes(base, b);
  Kinds kinds;
  for (const input::Probe& p : probes) {
    // A second probe of the same kind makes insert return false.
    RC_ASSERT(kinds.insert(p.kind).second);
    const hopsuite::input::Checked c = hopsuite::input::check_input(p.input, b);
    if (p.valid) {
      RC_ASSERT(c.valid());
    } else {
      RC_ASSERT(c.total == 1u);
    }
  }
  // The kinds that need no edge, which any bounds from small_bounds leave room for; the layout
  // kinds join them under strict.
  const Kinds needed = b.strict ? kAlways + kLayout : kAlways;
  RC_ASSERT(names(needed - kinds).empty());
  // A cycle that is not a self-loop needs two vertices and two edges.
  if (!b.allow_cycles && b.max_n >= 2 && b.max_m >= 2) RC_ASSERT(kinds.count(input::ProbeKind::cycle) == 1u);
  // Below 1000 both max_m and max_m + 1 edges can be written out. The second condition asks that
  // an edge can exist at all: two vertices, or a self-loop on one.
  if (b.max_m < 1000 && (b.max_n >= 2 || b.allow_cycles)) RC_ASSERT(names(kEdges - kinds).empty());
}

}  // namespace
