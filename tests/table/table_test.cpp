// The table of programs (solvers/programs.def) is the only place that lists
// programs: checked by reading the whole source tree. Also checks that the
// table's rows and relations fit together.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "solvers/solvers.hpp"

namespace hop::test {
namespace {

namespace fs = std::filesystem;
using solvers::Family;
using solvers::Program;
using solvers::Role;

const fs::path kSource = HOP_SOURCE_DIR;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Code, build files and scripts: every file that could hold a list of
// programs. Documentation and test data are left out, and so is the table.
std::vector<fs::path> source_files() {
  static const std::set<std::string> skipped_dirs = {".git", "out", "corpus", "regression", "golden"};
  static const std::set<std::string> extensions = {".cpp", ".hpp", ".h", ".in", ".cmake", ".sh", ".json", ".def"};
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(kSource); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (it->is_directory()) {
      if (skipped_dirs.count(name) || name.rfind("build", 0) == 0) it.disable_recursion_pending();
      continue;
    }
    // The table itself, and this test's own examples of lists.
    if (path == kSource / "solvers" / "programs.def" || path == kSource / "tests" / "table" / "table_test.cpp") continue;
    const bool build_file = name == "CMakeLists.txt" || name == "run";
    if (build_file || extensions.count(path.extension().string())) files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool name_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'; }

// What may stand between two items of a written-out list.
bool list_punctuation(char c) { return std::string_view(" \t\r\n\"',;{}()[]").find(c) != std::string_view::npos; }

struct NameRun {
  std::size_t line;
  std::set<std::string> names;
};

// Program names that follow each other with nothing but list punctuation
// between them, as in {"a", "b"} or `set(X a b)`.
std::vector<NameRun> name_runs(const std::string& text, const std::set<std::string>& names) {
  std::vector<NameRun> runs;
  std::size_t line = 1, i = 0;
  bool gap_is_punctuation = false;  // since the last name of the current run
  while (i < text.size()) {
    if (!name_char(text[i])) {
      if (!list_punctuation(text[i])) gap_is_punctuation = false;
      if (text[i] == '\n') ++line;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && name_char(text[end])) ++end;
    const std::string word = text.substr(i, end - i);
    if (names.count(word)) {
      if (!gap_is_punctuation || runs.empty()) runs.push_back({line, {}});
      runs.back().names.insert(word);
      gap_is_punctuation = true;
    } else {
      gap_is_punctuation = false;
    }
    i = end;
  }
  return runs;
}

// A set of two or more names that the table already defines: all programs,
// those of one role, or whole families.
bool table_defined(const std::set<std::string>& s) {
  if (s.size() < 2) return false;
  std::set<std::string> all, references;
  for (const Program& p : solvers::all_programs()) {
    all.emplace(p.name);
    if (p.role == Role::reference) references.emplace(p.name);
  }
  std::set<std::string> variants;
  std::set_difference(all.begin(), all.end(), references.begin(), references.end(),
                      std::inserter(variants, variants.end()));
  if (s == all || s == references || s == variants) return true;
  std::map<Family, std::pair<std::size_t, std::size_t>> in_family;  // (in s, members)
  for (const Program& p : solvers::all_programs()) {
    auto& [inside, members] = in_family[p.family];
    ++members;
    if (s.count(std::string(p.name))) ++inside;
  }
  return std::all_of(in_family.begin(), in_family.end(),
                     [](const auto& f) { return f.second.first == 0 || f.second.first == f.second.second; });
}

std::set<std::string> program_names() {
  std::set<std::string> names;
  for (const Program& p : solvers::all_programs()) names.emplace(p.name);
  return names;
}

TEST(ProgramTable, NoOtherPlaceKeepsAListOfPrograms) {
  const auto names = program_names();
  std::vector<std::string> found;
  for (const fs::path& file : source_files()) {
    const std::string relative = fs::relative(file, kSource).string();
    for (const NameRun& run : name_runs(read_file(file), names)) {
      if (!table_defined(run.names)) continue;
      std::string list;
      for (const auto& n : run.names) list += " " + n;
      found.push_back(relative + ":" + std::to_string(run.line) + ":" + list);
    }
  }
  EXPECT_EQ(found, std::vector<std::string>{}) << "read these programs from solvers/programs.def instead";
}

// Production code decides nothing by a program's name: what differs between
// programs is a column of the table.
TEST(ProgramTable, NoProductionCodeSinglesOutAProgramByName) {
  const auto names = program_names();
  std::vector<std::string> found;
  for (const fs::path& file : source_files()) {
    const std::string relative = fs::relative(file, kSource).string();
    if (relative.rfind("tests/", 0) == 0) continue;
    const std::string text = read_file(file);
    for (const std::string& name : names) {
      const std::string literal = "\"" + name + "\"";
      for (std::size_t at = text.find(literal); at != std::string::npos; at = text.find(literal, at + 1)) {
        std::size_t before = at;
        while (before > 0 && text[before - 1] == ' ') --before;
        const std::size_t after = text.find_first_not_of(' ', at + literal.size());
        const bool compared = (before >= 2 && (text.compare(before - 2, 2, "==") == 0 || text.compare(before - 2, 2, "!=") == 0)) ||
                              (after != std::string::npos && (text.compare(after, 2, "==") == 0 || text.compare(after, 2, "!=") == 0));
        if (compared) found.push_back(relative + ": compares with " + literal);
      }
    }
  }
  EXPECT_EQ(found, std::vector<std::string>{});
}

TEST(ProgramTable, TheGuardSeesListsInEveryForm) {
  const auto names = program_names();
  const auto flagged = [&](const std::string& text) {
    const auto runs = name_runs(text, names);
    return std::any_of(runs.begin(), runs.end(), [](const NameRun& r) { return table_defined(r.names); });
  };
  EXPECT_TRUE(flagged("const std::vector<std::string> kSweep = {\"hopsweep\", \"hopsweep-bare\"};"));
  EXPECT_TRUE(flagged("set(HOP_PROGRAMS\n  subsettable lexorders)"));
  EXPECT_TRUE(flagged("for p in hopheap hopheap-bare hopheap-total; do"));
  EXPECT_TRUE(flagged("{\"hopheap\", \"hopsweep\", \"subsettable\", \"lexorders\", \"depthcheck\"}"));
  // Pairs and groups chosen for one case, and prose, are not lists of the table.
  EXPECT_FALSE(flagged("{\"hopheap\", \"hopsweep\"}"));
  EXPECT_FALSE(flagged("{\"gatescan-capped\", \"gatescan-fewest\"}"));
  EXPECT_FALSE(flagged("{\"hopheap\", \"7\"}, {\"hopheap-bare\", \"7\"}, {\"hopheap-total\", \"12\"}"));
  EXPECT_FALSE(flagged("subsettable and lexorders agree"));
}

// What the table's methods, conditions and agreements mean is decided in
// solvers/meaning.hpp alone: a `switch` over one of them, or a case label of
// one, anywhere else is a second copy that can drift from it.
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

std::size_t skip_blanks(const std::string& text, std::size_t i) {
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
  return i;
}

// "switch (x.method)" and the like at `i`, or empty.
std::string switch_copy(const std::string& text, std::size_t i) {
  std::size_t j = skip_blanks(text, i + 6);
  if (j >= text.size() || text[j] != '(') return {};
  j = skip_blanks(text, j + 1);
  const std::size_t start = j;
  while (j < text.size() && (word_char(text[j]) || text[j] == '.' || text[j] == '>' || text[j] == '-')) ++j;
  const std::string expr = text.substr(start, j - start);
  j = skip_blanks(text, j);
  if (j >= text.size() || text[j] != ')') return {};
  for (const std::string name : {"method", "when", "how", "agreement"}) {
    if (expr.size() >= name.size() && expr.compare(expr.size() - name.size(), name.size(), name) == 0 &&
        (expr.size() == name.size() || !word_char(expr[expr.size() - name.size() - 1]))) {
      return text.substr(i, j + 1 - i);
    }
  }
  return {};
}

// "case Method::" (possibly qualified) at `i`, or empty.
std::string case_copy(const std::string& text, std::size_t i) {
  std::size_t j = i + 4;
  if (j >= text.size() || std::isspace(static_cast<unsigned char>(text[j])) == 0) return {};
  j = skip_blanks(text, j);
  const std::size_t start = j;
  while (j < text.size() && (word_char(text[j]) || text[j] == ':')) ++j;
  const std::string token = text.substr(start, j - start);
  std::size_t last = std::string::npos;
  for (const std::string name : {"Method::", "When::", "Agreement::"}) {
    for (std::size_t k = token.find(name); k != std::string::npos; k = token.find(name, k + 1)) {
      if (k > 0 && word_char(token[k - 1])) continue;
      const std::size_t end = k + name.size();
      if (last == std::string::npos || end > last) last = end;
    }
  }
  return last == std::string::npos ? std::string() : text.substr(i, start - i + last);
}

std::vector<std::string> meaning_copies(const std::string& text) {
  std::vector<std::string> found;
  std::size_t line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      continue;
    }
    std::string hit;
    if (text.compare(i, 6, "switch") == 0) hit = switch_copy(text, i);
    if (text.compare(i, 4, "case") == 0) hit = case_copy(text, i);
    if (!hit.empty()) found.push_back(std::to_string(line) + ": " + hit);
  }
  return found;
}

TEST(ProgramTable, OnlyTheMeaningHeaderDecidesWhatTheTableMeans) {
  const fs::path meaning = kSource / "solvers" / "meaning.hpp";
  ASSERT_TRUE(fs::exists(meaning));
  ASSERT_FALSE(meaning_copies(read_file(meaning)).empty()) << "the guard no longer sees the meaning itself";
  std::vector<std::string> found;
  for (const fs::path& file : source_files()) {
    if (file == meaning) continue;
    for (const std::string& copy : meaning_copies(read_file(file))) {
      found.push_back(fs::relative(file, kSource).string() + ":" + copy);
    }
  }
  EXPECT_EQ(found, std::vector<std::string>{}) << "read solvers/meaning.hpp (traits, applies, agree) instead";
}

TEST(ProgramTable, TheMeaningGuardSeesCopiesInEveryForm) {
  EXPECT_EQ(meaning_copies("switch (program.method) {\n    case Method::sweep:\n").size(), 2u);
  EXPECT_EQ(meaning_copies("switch (p->method) {").size(), 1u);
  EXPECT_EQ(meaning_copies("case hop::solvers::Method::orderings: return 10;").size(), 1u);
  EXPECT_EQ(meaning_copies("  case solvers::When::acyclic_model:").size(), 1u);
  EXPECT_EQ(meaning_copies("switch (how) {\n case Agreement::identical:").size(), 2u);
  EXPECT_EQ(meaning_copies("a\nb\ncase When::always:")[0], "3: case When::");
  // Reading a trait or comparing one value decides nothing on its own.
  EXPECT_TRUE(meaning_copies("traits(p.method).max_n; if (p.method == Method::heap_total)").empty());
  EXPECT_TRUE(meaning_copies("switch (kind) { case OutcomeKind::answer:").empty());
}

TEST(ProgramTable, RowsFitTogether) {
  const Program* reference = solvers::find_program(solvers::kReferenceAnswer);
  ASSERT_NE(reference, nullptr);
  for (const Program& p : solvers::all_programs()) {
    SCOPED_TRACE(std::string(p.name));
    EXPECT_NE(p.entry, nullptr);
    EXPECT_FALSE(p.bench_input.empty());
    // The references write the line end, the variants do not.
    EXPECT_EQ(p.line_end, p.role == Role::reference);
    // Every other reference solver says when it is held to the reference answer.
    if (p.role == Role::reference && &p != reference) {
      const auto& all = solvers::relations();
      EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const solvers::Relation& r) {
        return r.program == p.name && r.with == reference->name;
      }));
    }
  }
  for (const solvers::Relation& r : solvers::relations()) {
    if (r.agreement != solvers::Agreement::line_end_only) continue;
    // A copy without line end: always, against a program that writes one.
    EXPECT_EQ(r.when, solvers::When::always);
    EXPECT_FALSE(solvers::find_program(r.program)->line_end);
    EXPECT_TRUE(solvers::find_program(r.with)->line_end);
  }
}

// The build made an executable for every row.
TEST(ProgramTable, EveryRowIsBuilt) {
  for (const Program& p : solvers::all_programs()) {
    EXPECT_TRUE(fs::exists(fs::path(HOP_BIN_DIR) / p.name)) << p.name;
  }
}

}  // namespace
}  // namespace hop::test
