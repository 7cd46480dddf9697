// Expectations: the one table of named ones, globs and the rules' checks.
#include "hopsuite/solutions/expectation.hpp"

#include <algorithm>
#include <array>

namespace hopsuite::solutions {

namespace {

// Maps expectation names to rules, matches those rules' globs against test paths, and checks
// whether a set of rules can be met. A name becomes an Expectation with a single rule; from there
// each check asks in_scope whether a rule holds on a test. permitted_on intersects the rules that
// do, and contradiction builds on that result before rule_text words the rule that fails. Globs
// have their braces expanded first, then each plain pattern is matched by itself. The constant
// tables are the only shared state, so calls may come in any order.
constexpr std::array<std::pair<Verdict, std::string_view>, 4> kVerdicts = {{
    {Verdict::AC, "AC"},
    {Verdict::WA, "WA"},
    {Verdict::TLE, "TLE"},
    {Verdict::RTE, "RTE"},
}};

using V = Verdict;
constexpr Verdicts kAny = Verdicts::all();
constexpr Verdicts kNone{};

// In each row the required set is empty or lies within the permitted one. A row that broke this
// could have a required set no test permits, which contradiction() would report.
struct Named {
  std::string_view name;
  Verdicts permitted, required;
  bool folder;  // a default folder of submissions/
};

// Polygon's MLE counts as RTE and its presentation error as WA: hopsuite
// judges no memory limit apart from a failed run, and compares tokens, where
// a presentation error is a wrong answer.
constexpr Named kNamed[] = {
    {"accepted", Verdicts::of({V::AC}), kNone, true},
    {"rejected", kAny, Verdicts::of({V::RTE, V::TLE, V::WA}), true},
    {"wrong_answer", Verdicts::of({V::AC, V::WA}), Verdicts::of({V::WA}), true},
    {"time_limit_exceeded", Verdicts::of({V::AC, V::TLE}), Verdicts::of({V::TLE}), true},
    {"run_time_error", Verdicts::of({V::AC, V::RTE}), Verdicts::of({V::RTE}), true},
    {"brute_force", Verdicts::of({V::AC, V::RTE, V::TLE}), Verdicts::of({V::RTE, V::TLE}), true},
    {"main", Verdicts::of({V::AC}), kNone, false},
    {"wrong-answer", Verdicts::of({V::AC, V::WA}), Verdicts::of({V::WA}), false},
    {"time-limit-exceeded", kAny, Verdicts::of({V::TLE}), false},
    {"time-limit-exceeded-or-accepted", Verdicts::of({V::AC, V::TLE}), kNone, false},
    {"time-limit-exceeded-or-memory-limit-exceeded", kAny, Verdicts::of({V::TLE, V::RTE}), false},
    {"memory-limit-exceeded", kAny, Verdicts::of({V::RTE}), false},
    {"presentation-error", kAny, Verdicts::of({V::WA}), false},
    {"failed", kAny, Verdicts::of({V::RTE}), false},
};

// `pattern` with its first {a,b} expanded, recursively: every plain pattern.
void expand(std::string_view pattern, std::vector<std::string>& out) {
  const std::size_t open = pattern.find('{');
  if (open == std::string_view::npos) {
    out.emplace_back(pattern);
    return;
  }
  std::size_t depth = 0, close = open;
  std::vector<std::size_t> commas;
  // Depth tells the commas of this group from those of a nested one. In "{a,{b,c}}" only the first
  // comma is at depth 1, so the pieces are "a" and "{b,c}", and the recursive call splits the
  // second.
  for (std::size_t i = open; i < pattern.size(); ++i) {
    if (pattern[i] == '{') ++depth;
    if (pattern[i] == '}' && --depth == 0) {
      close = i;
      break;
    }
    if (pattern[i] == ',' && depth == 1) commas.push_back(i);
  }
  if (close == open) {  // unbalanced: the brace is a plain character
    out.emplace_back(pattern);
    return;
  }
  const std::string_view head = pattern.substr(0, open), tail = pattern.substr(close + 1);
  std::size_t from = open + 1;
  // The closing brace ends the last alternative as a comma ends the others, so "{a}" yields just
  // "a".
  commas.push_back(close);
  for (std::size_t comma : commas) {
    expand(std::string(head) + std::string(pattern.substr(from, comma - from)) + std::string(tail), out);
    from = comma + 1;
  }
}

// '*' matches any run of characters but '/'.
bool star_matches(std::string_view p, std::string_view s) {
  if (p.empty()) return s.empty();
  if (p.front() == '*') {
    for (std::size_t i = 0;; ++i) {
      if (star_matches(p.substr(1), s.substr(i))) return true;
      if (i == s.size() || s[i] == '/') return false;
    }
  }
  return !s.empty() && p.front() == s.front() && star_matches(p.substr(1), s.substr(1));
}

}  // namespace

std::string_view verdict_name(Verdict v) {
  for (const auto& [value, name] : kVerdicts) {
    if (value == v) return name;
  }
  return "";
}

std::optional<Verdict> verdict_named(std::string_view name) {
  for (const auto& [value, n] : kVerdicts) {
    if (n == name) return value;
  }
  return std::nullopt;
}

std::string verdicts_text(Verdicts s, std::string_view last_joiner) {
  std::vector<std::string_view> names;
  for (const auto& [value, name] : kVerdicts) {
    if (s.has(value)) names.push_back(name);
  }
  // In alphabetical order, as the formats write them.
  std::sort(names.begin(), names.end());
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? std::string(last_joiner) : std::string(", ");
    text += names[i];
  }
  return text;
}

// Names match exactly, case included. prepare_generator dereferences the result for "accepted"
// unchecked, so that row must stay.
std::optional<Expectation> expectation_named(std::string_view name) {
  for (const Named& n : kNamed) {
    if (n.name == name) return Expectation{std::string(name), {{"", n.permitted, n.required}}, TimeUse::by_rules};
  }
  return std::nullopt;
}

bool is_default_folder(std::string_view name) {
  for (const Named& n : kNamed) {
    if (n.folder && n.name == name) return true;
  }
  return false;
}

std::string expectation_names() {
  std::string s;
  for (const Named& n : kNamed) s += (s.empty() ? "" : ", ") + std::string(n.name);
  return s;
}

bool glob_matches(std::string_view pattern, std::string_view path) {
  std::vector<std::string> plain;
  expand(pattern, plain);
  for (const std::string& p : plain) {
    if (star_matches(p, path)) return true;
  }
  return false;
}

bool glob_matches_or_parent(std::string_view pattern, std::string_view path) {
  for (std::string_view p = path;;) {
    if (glob_matches(pattern, p)) return true;
    const std::size_t slash = p.rfind('/');
    if (slash == std::string_view::npos) return false;
    p = p.substr(0, slash);
  }
}

bool in_scope(const ExpectationRule& rule, std::string_view test) {
  // The empty case needs its own test, since an empty glob matches only an empty path.
  return rule.tests.empty() || glob_matches_or_parent(rule.tests, test);
}

Verdicts permitted_on(const Expectation& e, std::string_view test) {
  // Starting from the full set leaves a test with no rule in scope unrestricted. Rules only narrow
  // it: {AC, WA} and {AC, TLE} are bits 3 and 5, leaving 1, AC.
  Verdicts p = Verdicts::all();
  for (const ExpectationRule& r : e.rules) {
    if (in_scope(r, test)) p = p & r.permitted;
  }
  return p;
}

std::optional<std::string> contradiction(const Expectation& e, const std::vector<std::string>& tests) {
  for (const std::string& t : tests) {
    if (permitted_on(e, t).empty()) return "no verdict is permitted on " + t + " by every rule that holds there";
  }
  for (const ExpectationRule& r : e.rules) {
    if (r.required.empty()) continue;
    bool scoped = false, possible = false;
    for (const std::string& t : tests) {
      if (!in_scope(r, t)) continue;
      scoped = true;
      // One test permitting one of the required verdicts is enough.
      possible |= !(permitted_on(e, t) & r.required).empty();
    }
    // A rule whose scope holds none of the tests is not reported.
    if (scoped && !possible) return rule_text(r, true) + ", but no test there permits it";
  }
  return std::nullopt;
}

std::string rule_text(const ExpectationRule& rule, bool required) {
  std::string s = required ? "required " + verdicts_text(rule.required, " or ")
                           : "permitted " + verdicts_text(rule.permitted);
  if (!rule.tests.empty()) s += " on " + rule.tests;
  return s;
}

}  // namespace hopsuite::solutions
