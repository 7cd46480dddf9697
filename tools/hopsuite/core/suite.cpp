// The workbench's view of the table of programs: lookup, in-memory runs,
// comparison, and when a reference solver is held to an input.
#include "hopsuite/core/suite.hpp"

#include "hopsuite/core/text.hpp"

namespace hopsuite {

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

Outcome outcome_in_memory(const Program& p, std::string_view input) {
  Outcome o;
  o.kind = hop::run_in_memory(p.entry, input, o.out, o.reason) ? OutcomeKind::answer
                                                               : OutcomeKind::failure;
  return o;
}

bool same(const Outcome& a, const Outcome& b, Compare mode) {
  if (a.ok() != b.ok()) return false;
  if (!a.ok()) return true;
  if (mode == Compare::exact) return a.out == b.out;
  return split_tokens(a.out) == split_tokens(b.out);
}

std::string compare_name(Compare mode) { return mode == Compare::exact ? "exact bytes" : "tokens"; }

Compare compare_named(std::string_view option) { return option == "exact" ? Compare::exact : Compare::tokens; }

std::int64_t size_limit(std::string_view program, const ReferenceLimits& limits) {
  using hop::solvers::Method;
  const Program* p = program_named(program);
  if (!p) return INT64_MAX;
  if (p->method == Method::subset_table) return limits.subset_max_n;
  if (p->method == Method::orderings) return limits.order_max_n;
  return p->max_n > 0 ? p->max_n : INT64_MAX;
}

const hop::solvers::Relation* relation_to_reference(std::string_view program) {
  for (const hop::solvers::Relation& r : hop::solvers::relations()) {
    if (r.program == program && r.with == kReference) return &r;
  }
  return nullptr;
}

bool answers_existence(std::string_view program) {
  const auto* r = relation_to_reference(program);
  return r && r->agreement == hop::solvers::Agreement::walk_exists;
}

bool held_on_unit_weights_only(std::string_view program) {
  using hop::solvers::When;
  const auto* r = relation_to_reference(program);
  return r && (r->when == When::unit_acyclic || r->when == When::unit_acyclic_hops);
}

bool size_limited(std::string_view program, const ReferenceLimits& limits) {
  return size_limit(program, limits) != INT64_MAX;
}

bool worth_running(std::string_view program, const InputFacts& facts, const ReferenceLimits& limits) {
  return facts.n <= size_limit(program, limits) || facts.k >= facts.n;
}

Outcome expected_of(std::string_view program, const Outcome& reference) {
  if (!answers_existence(program) || !reference.ok()) return reference;
  Outcome o = reference;
  o.out = reference.out == "-1\n" ? "-1\n" : "1\n";
  return o;
}

const std::vector<Kinship>& kinships() {
  static const std::vector<Kinship> all = [] {
    std::vector<Kinship> k;
    for (const hop::solvers::Relation& r : hop::solvers::relations()) {
      if (r.when != hop::solvers::When::always) continue;
      k.push_back({r.program, r.with, r.agreement == hop::solvers::Agreement::line_end_only});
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
  if (path.empty() || path.back() != '/') path += '/';
  path += program;
  return path;
}

}  // namespace hopsuite
