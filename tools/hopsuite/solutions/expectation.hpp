// What a setter's solution is meant to get, as the package formats say it:
// the verdicts it may get on a test (permitted) and those of which it must
// get one on some test (required), for every test or for the tests of one
// group. Default folders, Polygon tags and submissions.yaml all end here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hopsuite::solutions {

// The verdicts expectations speak of. A memory or output limit counts as
// RTE, as the formats' judges see a run that failed.
enum class Verdict : std::uint8_t { AC = 1, WA = 2, TLE = 4, RTE = 8 };

// A set of verdicts.
struct Verdicts {
  std::uint8_t bits = 0;

  static constexpr Verdicts all() { return {15}; }
  static constexpr Verdicts of(std::initializer_list<Verdict> vs) {
    Verdicts s;
    for (Verdict v : vs) s.bits = static_cast<std::uint8_t>(s.bits | static_cast<std::uint8_t>(v));
    return s;
  }
  constexpr bool has(Verdict v) const { return (bits & static_cast<std::uint8_t>(v)) != 0; }
  constexpr bool empty() const { return bits == 0; }
  constexpr Verdicts operator&(Verdicts o) const { return {static_cast<std::uint8_t>(bits & o.bits)}; }
  constexpr Verdicts operator|(Verdicts o) const { return {static_cast<std::uint8_t>(bits | o.bits)}; }
  constexpr bool operator==(const Verdicts&) const = default;
};

std::string_view verdict_name(Verdict v);             // "AC", "WA", "TLE", "RTE"
std::optional<Verdict> verdict_named(std::string_view name);
// "AC, WA" for a permitted set; with `joiner` " or " the last pair reads "TLE or WA".
std::string verdicts_text(Verdicts s, std::string_view last_joiner = ", ");

// One rule of an expectation, over every test or over the tests of the
// groups `tests` names (a glob over paths under data/).
struct ExpectationRule {
  std::string tests;                   // "" for every test
  Verdicts permitted = Verdicts::all();
  Verdicts required{};                 // empty: none required
  bool operator==(const ExpectationRule&) const = default;
};

// Whether a solution's runs bound the time limit: by its rules (a solution
// permitted no TLE bounds it from below, one required TLE from above), or
// as use_for_time_limit says.
enum class TimeUse { by_rules, neither, lower, upper };

struct Expectation {
  std::string name;  // as named: a folder, a Polygon tag, or the submissions file that set it
  std::vector<ExpectationRule> rules;
  TimeUse time_use = TimeUse::by_rules;
  bool operator==(const Expectation&) const = default;
};

// The default folders of the open format (accepted, rejected, wrong_answer,
// time_limit_exceeded, run_time_error, brute_force) and the Polygon tags
// (main, accepted, rejected, wrong-answer, time-limit-exceeded,
// time-limit-exceeded-or-accepted, time-limit-exceeded-or-memory-limit-exceeded,
// memory-limit-exceeded, presentation-error, failed).
std::optional<Expectation> expectation_named(std::string_view name);
// The default folder names only, for reading submissions/.
bool is_default_folder(std::string_view name);
// Every name expectation_named knows, for an error message.
std::string expectation_names();

// `pattern` against a path: '*' matches within one name, {a,b} either.
bool glob_matches(std::string_view pattern, std::string_view path);
// The pattern matches the path or one of its parent folders.
bool glob_matches_or_parent(std::string_view pattern, std::string_view path);

// Whether the rule holds for the test named `test` ("secret/group1/03").
bool in_scope(const ExpectationRule& rule, std::string_view test);

// The verdicts every rule in force on the test permits.
Verdicts permitted_on(const Expectation& e, std::string_view test);

// Why no solution could meet `e` on these tests: two permitted sets with
// no verdict in common on one test, or a required set outside what its
// tests permit; nullopt when there is no such contradiction.
std::optional<std::string> contradiction(const Expectation& e, const std::vector<std::string>& tests);

// "permitted AC, WA", "required RTE, TLE or WA", with " on GROUP" for a group's rule.
std::string rule_text(const ExpectationRule& rule, bool required);

}  // namespace hopsuite::solutions
