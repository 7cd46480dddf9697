// Reading a Polygon-style package from its problem.xml.
#include "hopsuite/package/polygon.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "hopsuite/core/text.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/package/files.hpp"
#include "hopsuite/package/programs.hpp"

namespace hopsuite::package {

namespace fs = std::filesystem;

namespace {

// Only a text that is digits from end to end counts: from_chars must stop exactly at the end, so
// "12ms", " 12" and "" give none. The sign check is there because from_chars would take "-5" by
// itself. A number too large for int64 comes back as an error in ec, hence none too.
std::optional<std::int64_t> whole_number(std::string_view s) {
  std::int64_t v = 0;
  if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Turns format_path_pattern's none into a Trouble; `which` only names the element in the message.
// The check for leaving the package is made on the finished path, before the caller looks for the
// file on disk.
std::string pattern_path(const std::string& pattern, std::int64_t number, const char* which) {
  const std::optional<std::string> path = format_path_pattern(pattern, number);
  if (!path) {
    throw Trouble("problem.xml: the " + std::string(which) + " \"" + pattern +
                  "\" is not a path with one %d, %Nd or %0Nd");
  }
  if (!inside_package(*path)) {
    throw Trouble("problem.xml: the " + std::string(which) + " \"" + pattern + "\" gives \"" + *path +
                  "\", a path outside the package");
  }
  return *path;
}

// Hopsuite gives a program its test on standard input and takes its answer
// from standard output; a package whose programs use files instead says so
// in judging's input-file and output-file.
std::string files_instead_of_streams(const pugi::xml_node& judging) {
  // pugixml reads an absent attribute, even of an absent judging element, as "", so neither needs
  // a check of its own.
  const std::string input = judging.attribute("input-file").value();
  const std::string output = judging.attribute("output-file").value();
  if (!input.empty()) {
    return "problem.xml has input-file " + escaped(input) + ": it reads that file, not standard input";
  }
  if (!output.empty()) {
    return "problem.xml has output-file " + escaped(output) + ": it writes that file, not standard output";
  }
  return "";
}

// Each listed solution is kept, even one that cannot be run: supported then turns false and
// why_not holds the first reason found, since each later check runs only while supported still
// holds. The order is tag, path, file on disk, then the streams.
void read_solutions(const std::string& root, const fs::path& canonical, const pugi::xml_node& problem,
                    Package& facts) {
  const std::string streams = files_instead_of_streams(problem.child("judging"));
  for (const pugi::xml_node& s : problem.child("assets").child("solutions").children("solution")) {
    Submission sub;
    sub.path = s.child("source").attribute("path").value();
    const std::string tag = s.attribute("tag").value();
    // Taken in document order, before the sort below: of two solutions tagged main the later one
    // stands.
    if (tag == "main") facts.main_solution = sub.path;
    // Polygon's tags share the one table of expectations with the open format's folders.
    if (std::optional<solutions::Expectation> e = solutions::expectation_named(tag)) {
      sub.expected = std::move(*e);
    } else {
      sub.supported = false;
      sub.why_not = "unknown tag " + escaped(tag);
    }
    // Has to come before entry_at, so that a path leading out of the package is never looked up.
    if (sub.supported && !inside_package(sub.path)) {
      sub.supported = false;
      sub.why_not = sub.path.empty() ? "no source path" : "its path leaves the package";
    }
    if (sub.supported) {
      if (const Entry e = entry_at(join_path(root, sub.path), canonical); e != Entry::file) {
        sub.supported = false;
        sub.why_not = "its source is " + std::string(entry_words(e));
      }
    }
    // This reason holds for the package as a whole, so it comes last and a solution's own fault is
    // told first.
    if (sub.supported && !streams.empty()) {
      sub.supported = false;
      sub.why_not = streams;
    }
    facts.submissions.push_back(std::move(sub));
  }
  // Package::submissions promises this order; being stable, the sort leaves entries with equal
  // paths as problem.xml lists them.
  std::stable_sort(facts.submissions.begin(), facts.submissions.end(),
                   [](const Submission& a, const Submission& b) { return a.path < b.path; });
}

// The validators and the checker under assets: testlib programs, built
// with the package's resources. hopsuite builds C++ ones only.
void read_programs(const std::string& root, const fs::path& canonical, const pugi::xml_node& problem,
                   Package& folder) {
  const pugi::xml_node assets = problem.child("assets");
  std::vector<std::pair<pugi::xml_node, ProgramKind>> found;
  for (const pugi::xml_node& v : assets.child("validators").children("validator")) {
    found.emplace_back(v, ProgramKind::input_validator);
  }
  // An absent checker is an empty node, which tests false, so a package without one adds nothing
  // here.
  if (const pugi::xml_node c = assets.child("checker")) found.emplace_back(c, ProgramKind::checker);
  // A fault in one program goes to errors and drops that program alone; the loop goes on with the
  // others.
  for (const auto& [node, kind] : found) {
    PackageProgram p;
    p.kind = kind;
    p.convention = Convention::testlib;
    p.path = node.child("source").attribute("path").value();
    p.name = fs::path(p.path).stem().string();
    // Copied, so folder.resources must be filled before this function is called; read_polygon
    // reads files/resources first for that reason.
    p.resources = folder.resources;
    const std::string type = node.child("source").attribute("type").value();
    if (!inside_package(p.path)) {
      folder.errors.push_back("problem.xml: the " + std::string(program_kind_name(kind)) + "'s source " +
                              (p.path.empty() ? std::string("is not named") : escaped(p.path) + " leaves the package") +
                              ": it is not run");
      continue;
    }
    if (const Entry e = entry_at(join_path(root, p.path), canonical); e != Entry::file) {
      folder.errors.push_back(p.path + " (the " + std::string(program_kind_name(kind)) + " in problem.xml) is " +
                              std::string(entry_words(e)));
      continue;
    }
    // Unlike the two faults above, another language keeps the program in the list, with the reason
    // in not_run. A source with no type is let through as C++.
    if (!type.empty() && !type.starts_with("cpp.")) {
      p.not_run = "a " + escaped(type) + " program: hopsuite builds a Polygon package's C++ programs only";
    }
    folder.programs.push_back(std::move(p));
  }
}

}  // namespace

// Walks the pattern once and expands the conversion itself. "tests/%02d" gives "tests/07" for 7
// and "tests/123" for 123, since the width pads but never cuts. "100%%/%d" gives "100%/7" for 7.
std::optional<std::string> format_path_pattern(std::string_view pattern, std::int64_t number) {
  std::string out;
  bool converted = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      out += pattern[i];
      continue;
    }
    // From here on i stands on the character after the '%'; a pattern that ends inside a
    // conversion gives none, here and at the two like checks below.
    if (++i >= pattern.size()) return std::nullopt;
    if (pattern[i] == '%') {
      out += '%';
      continue;
    }
    bool zero = false;
    std::size_t width = 0;
    if (pattern[i] == '0') {
      zero = true;
      if (++i >= pattern.size()) return std::nullopt;
    }
    // One digit of width at most: in "%12d" the 1 is the width and the 2 then stands where the 'd'
    // must be, so the pattern is refused.
    if (pattern[i] >= '1' && pattern[i] <= '9') {
      width = static_cast<std::size_t>(pattern[i] - '0');
      if (++i >= pattern.size()) return std::nullopt;
    } else if (zero) {
      return std::nullopt;  // %0d: a zero with no width
    }
    // The second %d of a pattern such as "%d/%d" is refused here too, because converted is already
    // set.
    if (pattern[i] != 'd' || converted) return std::nullopt;
    converted = true;
    std::string digits = std::to_string(number);
    // For 7, "%3d" pads with two spaces and "%03d" with two zeros.
    if (digits.size() < width) digits.insert(0, width - digits.size(), zero ? '0' : ' ');
    out += digits;
  }
  // Without a conversion every test would get the same path.
  if (!converted) return std::nullopt;
  return out;
}

Package read_polygon(const std::string& root) {
  Package folder;
  folder.layout = Layout::polygon;
  folder.path = root;
  const std::string xml = join_path(root, "problem.xml");
  std::error_code ec;
  // Resolved once and passed to each entry_at below. canonical needs an existing path, so a
  // missing root ends here.
  const fs::path canonical_root = fs::canonical(root, ec);
  if (ec) throw Trouble("cannot read " + root + ": " + ec.message());
  const std::string text = read_settings(xml, canonical_root, kMostProblemXmlBytes);
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed) {
    throw Trouble("malformed XML in " + xml + ": " + parsed.description() + " at offset " +
                  std::to_string(parsed.offset));
  }
  const pugi::xml_node problem = doc.child("problem");
  if (!problem) throw Trouble(xml + " has no problem element");
  // One check covers both an absent judging and an absent testset, as a lookup in an empty node
  // gives an empty node. Testsets of other names are not read.
  const pugi::xml_node testset = problem.child("judging").find_child_by_attribute("testset", "name", "tests");
  if (!testset) throw Trouble(xml + " has no testset named tests under judging");

  // The limit may be absent, and time_limit_seconds then stays unset; when present it must be a
  // positive whole number.
  if (const pugi::xml_node t = testset.child("time-limit")) {
    const std::optional<std::int64_t> ms = whole_number(t.text().get());
    if (!ms || *ms <= 0) throw Trouble(xml + ": time-limit \"" + t.text().get() + "\" is not a number of milliseconds");
    // The cast comes before the division, so 1500 becomes 1.5 and not 1.
    folder.time_limit_seconds = static_cast<double>(*ms) / 1000;
  }
  if (const pugi::xml_node m = testset.child("memory-limit")) {
    const std::optional<std::int64_t> bytes = whole_number(m.text().get());
    if (!bytes || *bytes <= 0) throw Trouble(xml + ": memory-limit \"" + m.text().get() + "\" is not a number of bytes");
    folder.memory_limit_bytes = *bytes;
  }
  const std::string input_pattern = testset.child("input-path-pattern").text().get();
  const std::string answer_pattern = testset.child("answer-path-pattern").text().get();
  if (input_pattern.empty()) throw Trouble(xml + ": testset tests has no input-path-pattern");
  if (answer_pattern.empty()) throw Trouble(xml + ": testset tests has no answer-path-pattern");

  std::int64_t index = 0;
  for (const pugi::xml_node& test : testset.child("tests").children("test")) {
    // Counted before anything can skip the test: the number is its place in problem.xml, so a
    // dropped test must not shift the paths of those after it.
    ++index;
    TestFiles t;
    t.input = pattern_path(input_pattern, index, "input-path-pattern");
    t.answer = pattern_path(answer_pattern, index, "answer-path-pattern");
    t.name = t.input;
    t.sample = test.attribute("sample").as_bool(false);
    t.group = test.attribute("group").value();
    t.points = test.attribute("points").value();
    // Called only for tests that are kept, so a group whose tests all have faults is not listed
    // and groups stand in order of their first kept test. It reads t by reference and so must run
    // before t is moved from.
    const auto keep_group = [&] {
      if (!t.group.empty() && !group_named(folder, t.group)) folder.groups.push_back({t.group, "", "", {}});
    };
    const Entry input = entry_at(join_path(root, t.input), canonical_root);
    const Entry answer = entry_at(join_path(root, *t.answer), canonical_root);
    const bool generated = std::string_view(test.attribute("method").value()) == "generated";
    // A standard export leaves out what the package makes: the generated
    // inputs, and answers, which the main solution makes.
    if ((generated && input == Entry::missing) || (input == Entry::file && answer == Entry::missing)) {
      // position lets the test be put back in its place: when tests 1 and 2 are present and 3 is
      // not, it gets index 3 and position 2. cmd stays empty when the input is there, as only the
      // answer is then to be made.
      TestToMake make{t, input == Entry::file ? "" : test.attribute("cmd").value(), index, folder.tests.size()};
      // Changes the copy in make only. A generated test whose answer file is present keeps that
      // answer.
      if (answer != Entry::file) make.files.answer.reset();
      if (input == Entry::file || !make.cmd.empty()) {
        keep_group();
        folder.to_make.push_back(std::move(make));
        continue;
      }
      // Reached only for a generated test whose input is missing and which names no command to
      // make it.
      folder.errors.push_back("test " + std::to_string(index) + " in problem.xml is generated, with no cmd");
      continue;
    }
    // Both files are needed from here on. Each is checked before the test is dropped, so a manual
    // test lacking both gets two errors.
    bool missing = false;
    for (const auto& [file, e] : {std::pair{t.input, input}, std::pair{*t.answer, answer}}) {
      if (e != Entry::file) {
        folder.errors.push_back(file + " of test " + std::to_string(index) + " in problem.xml is " +
                                std::string(entry_words(e)));
        missing = true;
      }
    }
    if (!missing) {
      keep_group();
      folder.tests.push_back(std::move(t));
    }
  }
  folder.input_pattern = input_pattern;
  folder.answer_pattern = answer_pattern;
  // Counts each listed test, also those dropped or still to be made, so that numbering new tests
  // from test_count + 1 meets none of the listed numbers.
  folder.test_count = index;
  const pugi::xml_node files = problem.child("files");
  for (const pugi::xml_node& f : files.child("resources").children("file")) {
    folder.resources.push_back(f.attribute("path").value());
  }
  for (const pugi::xml_node& e : files.child("executables").children("executable")) {
    folder.generators.push_back(e.child("source").attribute("path").value());
  }
  read_solutions(root, canonical_root, problem, folder);
  read_programs(root, canonical_root, problem, folder);
  return folder;
}

}  // namespace hopsuite::package
