// The workbench's view of the table of programs: lookup, in-memory runs,
// comparison, and when a reference solver is held to an input.
#include "hopsuite/core/suite.hpp"

#include "hopsuite/core/text.hpp"

namespace hopsuite {

// Answers questions about programs from the table in hop::solvers. Whether a program is held to an
// input is decided in steps: size_limit gives the bound, worth_running applies it, and exemption
// then adds the relation to the reference and its condition. For a program that is held,
// expected_of turns the reference outcome into what that program must print, and same can then
// compare it with the real outcome. The one thing kept between calls is the list of kinships.
const Program* program_named(std::string_view name) { return hop::solvers::find_program(name); }

const Program& reference_program() { return *program_named(kReference); }

std::size_t reference_index() {
  const auto all = hop::solvers::all_programs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].name == kReference) return i;
  }
  return 0;
}

std::string role_name(Role role) { return role == Role::reference ? "reference" : "variant"; }

std::string program_list() {
  std::string s;
  for (const Program& p : hop::solvers::all_programs()) {
    if (!s.empty()) s += ", ";
    s += p.name;
  }
  return s;
}

// Sets the kind and the two texts only; times, peak memory and exit status keep their defaults.
Outcome outcome_in_memory(const Program& p, std::string_view input) {
  Outcome o;
  o.kind = hop::run_in_memory(p.entry, input, o.out, o.reason) ? OutcomeKind::answer
                                                               : OutcomeKind::failure;
  return o;
}

bool same(const Outcome& a, const Outcome& b, Compare mode) {
  // Beyond this point both have an answer or neither has. Without one, kinds and reasons are not
  // compared: a timeout equals a crash.
  if (a.ok() != b.ok()) return false;
  if (!a.ok()) return true;
  if (mode == Compare::exact) return a.out == b.out;
  return split_tokens(a.out) == split_tokens(b.out);
}

std::string compare_name(Compare mode) { return mode == Compare::exact ? "exact bytes" : "tokens"; }

Compare compare_named(std::string_view option) { return option == "exact" ? Compare::exact : Compare::tokens; }

// The table's limit, or the one the options set for an exhaustive method.
std::int64_t size_limit(std::string_view program, const ReferenceLimits& limits) {
  using hop::solvers::Method;
  const Program* p = program_named(program);
  if (!p) return INT64_MAX;
  const std::int32_t limit = p->method == Method::subset_table ? limits.subset_max_n
                             : p->method == Method::orderings  ? limits.order_max_n
                                                               : hop::solvers::max_n(p->method);
  // A limit of 0 or less means none, whether it comes from the table or from the options;
  // INT64_MAX then lets any n through.
  return limit > 0 ? limit : INT64_MAX;
}

// A valid input is inside the data model, acyclic and below INF; of the
// rest the workbench knows the unit weights.
hop::solvers::InputFacts facts_of_valid(const InputFacts& facts) {
  hop::solvers::InputFacts f;
  f.in_model = f.acyclic = f.below_inf = true;
  f.n = facts.n;
  f.k = facts.k;
  // Weights that are all 1 are also nonnegative. Otherwise nothing is known of their sign, so the
  // flag stays false.
  f.unit_weights = f.nonnegative = facts.unit_weights;
  return f;
}

const hop::solvers::Relation* relation_to_reference(std::string_view program) {
  for (const hop::solvers::Relation& r : hop::solvers::relations()) {
    if (r.program == program && r.with == kReference) return &r;
  }
  return nullptr;
}

bool answers_existence(std::string_view program) {
  const auto* r = relation_to_reference(program);
  return r && hop::solvers::answers_existence(r->agreement);
}

bool held_on_unit_weights_only(std::string_view program) {
  const auto* r = relation_to_reference(program);
  return r && hop::solvers::asks_unit_weights(r->when);
}

bool size_limited(std::string_view program, const ReferenceLimits& limits) {
  return size_limit(program, limits) != INT64_MAX;
}

bool worth_running(std::string_view program, const InputFacts& facts, const ReferenceLimits& limits) {
  // With a limit of 20, n = 25 and k = 3 is skipped, while n = 25 and k = 25 runs. An unknown n of
  // -1 is within every limit.
  return facts.n <= size_limit(program, limits) || facts.k >= facts.n;
}

std::string_view unmet_condition(std::string_view program, const InputFacts& facts) {
  const hop::solvers::Relation* r = relation_to_reference(program);
  return r ? hop::solvers::unmet(r->when, facts_of_valid(facts)) : std::string_view();
}

std::string exemption(std::string_view program, const InputFacts& facts,
                      const ReferenceLimits& limits) {
  // Size comes first, so even the reference program is reported as skipped beyond a limit that
  // applies to it; only after that is it exempt from needing a relation to itself.
  if (!worth_running(program, facts, limits)) {
    return "skipped: n = " + std::to_string(facts.n) + " > " + std::to_string(size_limit(program, limits));
  }
  if (program == kReference) return "";
  if (!relation_to_reference(program)) return "not held: no relation to " + std::string(kReference);
  const std::string_view unmet = unmet_condition(program, facts);
  return unmet.empty() ? "" : "not held: " + std::string(unmet);
}

Outcome expected_of(std::string_view program, const Outcome& reference) {
  const auto* r = relation_to_reference(program);
  if (!r || !reference.ok()) return reference;
  const std::string_view digits = hop::solvers::digits_of(reference.out);
  const std::string_view implied = hop::solvers::implied_digits(r->agreement, digits);
  if (implied == digits) return reference;
  Outcome o = reference;
  // For a program that answers existence, a reference output of "7\n" has the digits "7" and
  // implies "1"; the line end is added back only if this program writes one.
  o.out = std::string(implied) + (program_named(program)->line_end ? "\n" : "");
  return o;
}

const std::vector<Kinship>& kinships() {
  // Built once, on the first call, and never changed afterwards, so the pointers kinship_of
  // returns into it stay valid.
  static const std::vector<Kinship> all = [] {
    std::vector<Kinship> k;
    for (const hop::solvers::Relation& r : hop::solvers::relations()) {
      if (hop::solvers::inseparable(r)) k.push_back({r.program, r.with, hop::solvers::only_line_end(r)});
    }
    return k;
  }();
  return all;
}

const Kinship* kinship_of(std::string_view program) {
  for (const Kinship& k : kinships()) {
    if (k.program == program) return &k;
  }
  return nullptr;
}

std::string bin_folder(const std::string& option) { return option.empty() ? own_folder() : option; }

std::string executable_path(const std::string& folder, std::string_view program) {
  std::string path = folder;
  // A folder that already ends in a slash gets no second one: "/", which own_folder can return,
  // gives "/hopheap".
  if (path.empty() || path.back() != '/') path += '/';
  path += program;
  return path;
}

}  // namespace hopsuite
