// Reading setters' packages: the open problem package format and
// Polygon-style problem.xml, how discover finds which one a folder is, the
// faults of a package, and the bound options of a group's validator
// arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hopsuite/package/discover.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/input/bound_args.hpp"
#include "hopsuite/package/polygon.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

namespace fs = std::filesystem;
namespace package = hopsuite::package;
using package::LayoutChoice;
using hopsuite::Trouble;

// The contents put writes when a test names no bytes of its own, for tests where the input only
// has to exist.
const std::string kInput = "3 2 2\n1 2 5\n2 3 7\n";

// Writes `bytes` at `relative` below `dir`, making the folders on the way.
void put(const TempDir& dir, const std::string& relative, const std::string& bytes = kInput) {
  // Only the parent folders are made here, because the last part of the path is the file itself.
  // create_directories does not mind folders that are already there, so a test can put many files
  // into one folder in any order.
  fs::create_directories((dir.path() / relative).parent_path());
  spit(dir.path() / relative, bytes);
}

// Keeps the order of f.tests and does not sort, so comparing the result with a list checks the
// order discover gives as well as which tests it found.
std::vector<std::string> names(const package::Package& f) {
  std::vector<std::string> n;
  for (const package::TestFiles& t : f.tests) n.push_back(t.name);
  return n;
}

std::vector<std::string> group_names(const package::Package& f) {
  std::vector<std::string> n;
  for (const package::Group& g : f.groups) n.push_back(g.name);
  return n;
}

// The reference points into f.groups, so the package must outlive it: bind the package to a
// variable first and never pass a temporary.
const package::Group& group(const package::Package& f, const std::string& name) {
  for (const package::Group& g : f.groups) {
    if (g.name == name) return g;
  }
  // A missing group ends the calling test with this message, since gtest turns an uncaught
  // exception into a failure.
  throw std::runtime_error("no group " + name);
}

// The message of the Trouble `read` throws ("" when it throws none).
template <class F>
std::string trouble_of(F read) {
  // Only Trouble is caught. Any other exception passes through to gtest and fails the test, so a
  // wrong exception type is not taken for a proper message.
  try {
    read();
  } catch (const Trouble& t) {
    return t.what();
  }
  // An empty message makes has() false for any non-empty part, so the callers' checks also fail
  // when nothing was thrown.
  return "";
}

// An empty `part` is found in every text, so an expected part has to be non-empty for the check to
// mean anything.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---------------------------------------------------------------- bound options

TEST(BoundArgs, ParsesHopsuitesOwnBoundOptionsAndReportsEverythingElse) {
  // The optional fields tell "not set" apart from a value of zero. Only the number of errors is
  // compared in the table; their wording is checked once, after the loop.
  struct Case {
    const char* text;
    std::optional<std::int32_t> max_n, max_m, min_k, max_k, min_weight, max_weight;
    bool allow_cycles, strict;
    std::vector<std::string> unknown;
    std::size_t errors;
  };
  const std::nullopt_t no = std::nullopt;
  // Each row is the text, the six bounds in the order of the fields, the two flags, the unknown
  // words and the error count. For "--max-n --strict" the first option finds no value, which is
  // one error and leaves max_n unset, while --strict is still read as a flag. In "--n-max 5 -n 3
  // --max-n 4 --Strict" the unknown words keep their order, and the 5 and 3 stay beside their
  // options as words of their own. Names are case-sensitive, so --Strict is unknown and strict
  // stays false.
  const std::vector<Case> cases = {
      {"", no, no, no, no, no, no, false, false, {}, 0},
      {"--max-n 100 --max-m 5 --min-k 1 --max-k 3 --min-weight 1 --max-weight 1 --allow-cycles --strict", 100, 5, 1,
       3, 1, 1, true, true, {}, 0},
      {"--max-n=100 --min-weight=-5", 100, no, no, no, -5, no, false, false, {}, 0},
      {"  --max-n\t7\n--min-weight -2147483648 --max-weight 2147483647 ", 7, no, no, no, INT32_MIN, INT32_MAX, false,
       false, {}, 0},
      // Values beyond 32 bits, or not plain decimal, are errors and set nothing.
      {"--max-n 2147483648", no, no, no, no, no, no, false, false, {}, 1},
      {"--min-weight -2147483649", no, no, no, no, no, no, false, false, {}, 1},
      {"--max-n abc --max-m 1e3 --min-k +1 --max-k 0x10 --max-weight=", no, no, no, no, no, no, false, false, {}, 5},
      // A missing value: the next option is not taken as one.
      {"--max-n --strict", no, no, no, no, no, no, false, true, {}, 1},
      {"--max-k", no, no, no, no, no, no, false, false, {}, 1},
      {"--strict=1", no, no, no, no, no, no, false, false, {}, 1},
      // Words hopsuite does not know are kept as written, never guessed at.
      {"--n-max 5 -n 3 --max-n 4 --Strict", 4, no, no, no, no, no, false, false, {"--n-max", "5", "-n", "3", "--Strict"}, 0},
      {"--max-n 9 --max-n 4", 4, no, no, no, no, no, false, false, {}, 0},
  };
  for (const Case& c : cases) {
    // Names the row in each failure below. These are EXPECTs, so one wrong field does not hide the
    // others or the later rows.
    SCOPED_TRACE(c.text);
    const hopsuite::input::BoundArgs a = hopsuite::input::parse_bound_args(c.text);
    EXPECT_EQ(a.max_n, c.max_n);
    EXPECT_EQ(a.max_m, c.max_m);
    EXPECT_EQ(a.min_k, c.min_k);
    EXPECT_EQ(a.max_k, c.max_k);
    EXPECT_EQ(a.min_weight, c.min_weight);
    EXPECT_EQ(a.max_weight, c.max_weight);
    EXPECT_EQ(a.allow_cycles, c.allow_cycles);
    EXPECT_EQ(a.strict, c.strict);
    EXPECT_EQ(a.unknown, c.unknown);
    // The guard is needed because this check can fail with no error at all, when a row expects one
    // and the parser reports none, and front() on an empty vector is undefined.
    EXPECT_EQ(a.errors.size(), c.errors) << (a.errors.empty() ? "" : a.errors.front());
  }
  const hopsuite::input::BoundArgs bad = hopsuite::input::parse_bound_args("--max-n 12x");
  // An ASSERT, because the next line indexes the vector.
  ASSERT_EQ(bad.errors.size(), 1u);
  EXPECT_TRUE(has(bad.errors[0], "--max-n") && has(bad.errors[0], "12x")) << bad.errors[0];
}

TEST(BoundArgs, NarrowedTakesTheTighterOfEachBoundAndEitherFlag) {
  // The base sets two bounds and one flag and leaves the rest at the defaults of Bounds, so the
  // arguments meet both set and unset bounds.
  hopsuite::input::Bounds base;
  base.max_n = 50;
  base.min_weight = 3;
  base.strict = true;
  // For an upper bound the smaller value is the tighter one, for a lower bound the larger. Here
  // max_n is the smaller of 50 and 100, which is 50, and min_weight the larger of 3 and 1, which
  // is 3.
  const hopsuite::input::Bounds b =
      hopsuite::input::narrowed(base, hopsuite::input::parse_bound_args("--max-n 100 --max-m 7 --min-k 2 --max-k 4 --min-weight 1 "
                                                          "--max-weight 9 --allow-cycles"));
  EXPECT_EQ(b.max_n, 50);  // the base is tighter
  EXPECT_EQ(b.max_m, 7);
  EXPECT_EQ(b.min_k, 2);
  EXPECT_EQ(b.max_k, 4);
  EXPECT_EQ(b.min_weight, 3);
  EXPECT_EQ(b.max_weight, 9);
  // The two flags come from different sides, allow_cycles from the arguments and strict from the
  // base, so either side alone is enough to turn a flag on.
  EXPECT_TRUE(b.allow_cycles);
  EXPECT_TRUE(b.strict);
  // --what is an unknown word and sets no bound, so narrowing by it gives the base back. The
  // untouched bound is compared with a fresh Bounds rather than a number, so the test survives a
  // change of the default.
  const hopsuite::input::Bounds same = hopsuite::input::narrowed(base, hopsuite::input::parse_bound_args("--what"));
  EXPECT_EQ(same.max_n, 50);
  EXPECT_EQ(same.max_weight, hopsuite::input::Bounds{}.max_weight);
  EXPECT_FALSE(same.allow_cycles);
}

// ---------------------------------------------------------------- the fixtures

TEST(OpenPackage, TheBundledExamplePackage) {
  const std::string root = source_path("examples/package");
  const package::Package f = package::discover(root);
  EXPECT_EQ(f.layout, package::Layout::package);
  EXPECT_EQ(package::layout_name(f.layout), "package");
  EXPECT_EQ(f.path, root);
  // A test's name is its path below data/ without the extension. This is an ASSERT because the
  // lines after it index f.tests.
  ASSERT_EQ(names(f), (std::vector<std::string>{"sample/01", "secret/group1/01", "secret/group1/02",
                                                "secret/group1/03", "secret/group2/01", "secret/group2/02"}));
  EXPECT_EQ(f.tests[0].input, "data/sample/01.in");
  EXPECT_EQ(f.tests[0].answer, "data/sample/01.ans");
  EXPECT_TRUE(f.tests[0].sample);
  EXPECT_EQ(f.tests[2].input, "data/secret/group1/02.in");
  EXPECT_EQ(f.tests[2].answer, "data/secret/group1/02.ans");
  // The group is the folder part of the name: "secret/group1/02" belongs to "secret/group1".
  EXPECT_EQ(f.tests[2].group, "secret/group1");
  EXPECT_FALSE(f.tests[2].sample);
  // Paths inside a Package are relative to f.path, and input_path joins the two into one that can
  // be opened.
  EXPECT_EQ(package::input_path(f, f.tests[2]), root + "/data/secret/group1/02.in");

  EXPECT_EQ(group_names(f), (std::vector<std::string>{"sample", "secret/group1", "secret/group2"}));
  const package::Group& g1 = group(f, "secret/group1");
  // args keeps the text of the setting, args_from the file it came from, and narrowing the same
  // text after parsing. The three have to agree.
  EXPECT_EQ(g1.args, "--max-n 10 --min-weight 1 --max-weight 1");
  EXPECT_EQ(g1.args_from, "data/secret/group1/test_group.yaml");
  EXPECT_EQ(g1.narrowing.max_n, 10);
  EXPECT_EQ(g1.narrowing.min_weight, 1);
  EXPECT_EQ(g1.narrowing.max_weight, 1);
  EXPECT_TRUE(g1.narrowing.unknown.empty() && g1.narrowing.errors.empty());
  // No setting reaches this group, neither its own nor one from a folder above, and then both
  // strings are empty.
  EXPECT_EQ(group(f, "secret/group2").args, "");
  EXPECT_EQ(group(f, "secret/group2").args_from, "");

  EXPECT_EQ(f.time_limit_seconds, 1.0);
  // The limit is an optional, so this checks that none was given, not that it is zero.
  EXPECT_FALSE(f.memory_limit_bytes);
  EXPECT_TRUE(f.submissions.empty());
  // gtest evaluates the streamed part only on failure, and this check fails only when the list is
  // not empty, so front() has an element to return.
  EXPECT_TRUE(f.ignored.empty()) << f.ignored.front();  // test_group.yaml was read: not ignored
  EXPECT_TRUE(f.errors.empty());
}

TEST(PolygonPackage, TheFixturePackage) {
  const std::string root = source_path("tests/hopsuite/fixtures/polygon");
  const package::Package f = package::discover(root);
  EXPECT_EQ(f.layout, package::Layout::polygon);
  EXPECT_EQ(package::layout_name(f.layout), "polygon");
  EXPECT_EQ(f.path, root);
  EXPECT_EQ(names(f), (std::vector<std::string>{"tests/01", "tests/02", "tests/03", "tests/04", "tests/05"}));
  for (const package::TestFiles& t : f.tests) {
    // Unlike the open format, the inputs here have no extension, so the name and the input path
    // are the same string.
    EXPECT_EQ(t.input, t.name);
    EXPECT_EQ(t.answer, t.name + ".a");
    EXPECT_EQ(t.sample, t.name == "tests/01") << t.name;
    // Comparing names as strings works because the numbers are zero-padded to one width:
    // "tests/03" is still in group 1, "tests/04" is past it.
    EXPECT_EQ(t.group, t.name <= "tests/03" ? "1" : "2") << t.name;
  }
  EXPECT_EQ(group_names(f), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(f.time_limit_seconds, 1.0);
  // 256 MiB, written out in bytes: 256 * 1024 * 1024.
  EXPECT_EQ(f.memory_limit_bytes, 268435456);
  ASSERT_EQ(f.submissions.size(), 2u);
  EXPECT_EQ(f.submissions[0].path, "solutions/main.cpp");
  EXPECT_EQ(f.submissions[0].expected.name, "main");
  EXPECT_EQ(f.submissions[1].path, "solutions/wrong.cpp");
  EXPECT_EQ(f.submissions[1].expected.name, "wrong-answer");
  for (const package::Submission& s : f.submissions) {
    EXPECT_TRUE(s.supported);
    // Submission paths are relative to the package folder too, so the root is put in front before
    // looking on disk.
    EXPECT_TRUE(fs::is_regular_file(root + "/" + s.path)) << s.path;
  }
  EXPECT_TRUE(f.ignored.empty());  // a Polygon package holds many files that are no tests
  EXPECT_TRUE(f.errors.empty());
}

// ---------------------------------------------------------------- which layout

TEST(Discover, FindsThePackageFromItsFolderItsDataFolderOrAGroupBelow) {
  const std::string root = source_path("examples/package");
  struct Case {
    std::string dir;
    std::vector<std::string> names;
  };
  const std::vector<std::string> group1 = {"secret/group1/01", "secret/group1/02", "secret/group1/03"};
  // Whatever folder is given, names keep their full path below data/: from data/sample the test is
  // still "sample/01", not "01". A trailing slash must change nothing.
  const std::vector<Case> cases = {
      {root, {"sample/01", "secret/group1/01", "secret/group1/02", "secret/group1/03", "secret/group2/01",
              "secret/group2/02"}},
      {root + "/data", {"sample/01", "secret/group1/01", "secret/group1/02", "secret/group1/03", "secret/group2/01",
                        "secret/group2/02"}},
      {root + "/data/", {"sample/01", "secret/group1/01", "secret/group1/02", "secret/group1/03",
                         "secret/group2/01", "secret/group2/02"}},
      {root + "/data/sample", {"sample/01"}},
      {root + "/data/secret", {"secret/group1/01", "secret/group1/02", "secret/group1/03", "secret/group2/01",
                               "secret/group2/02"}},
      {root + "/data/secret/group1", group1},
      {root + "/data/secret/group1/", group1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    // Finding the layout alone and being told it have to give the same result, so the package
    // choice also has to climb from a group folder to the package folder.
    for (const LayoutChoice choice : {LayoutChoice::auto_, LayoutChoice::package}) {
      const package::Package f = package::discover(c.dir, choice);
      EXPECT_EQ(f.layout, package::Layout::package);
      EXPECT_EQ(f.path, root);  // the test files' paths stay relative to the package folder
      EXPECT_EQ(names(f), c.names);
    }
  }
  // A group alone keeps its arguments, and only its own groups are listed.
  const package::Package g1 = package::discover(root + "/data/secret/group1");
  // The ASSERTs stop the test here if the lists are empty, since both are indexed below.
  ASSERT_EQ(group_names(g1), (std::vector<std::string>{"secret/group1"}));
  ASSERT_FALSE(g1.tests.empty());
  EXPECT_EQ(g1.groups[0].args_from, "data/secret/group1/test_group.yaml");
  EXPECT_EQ(g1.tests[0].input, "data/secret/group1/01.in");
  // The limit belongs to the whole package and is the same 1.0 as when read from its own folder,
  // so starting in a group must not lose it.
  EXPECT_EQ(g1.time_limit_seconds, 1.0);
}

TEST(Discover, AFlatFolderStaysFlatAndAToldLayoutMustFit) {
  const std::string examples = source_path("examples");
  const std::string package = source_path("examples/package");
  const std::string polygon = source_path("tests/hopsuite/fixtures/polygon");

  const package::Package flat = package::discover(examples);
  EXPECT_EQ(flat.layout, package::Layout::flat);
  EXPECT_EQ(package::layout_name(flat.layout), "flat");
  EXPECT_EQ(flat.tests.size(), 6u);
  EXPECT_TRUE(flat.groups.empty());
  // Searched for rather than compared as a list, so other files may lie in the folder. Folders are
  // listed with a slash at the end, and a flat read does not go into them.
  EXPECT_NE(std::find(flat.ignored.begin(), flat.ignored.end(), "package/"), flat.ignored.end());

  // Told flat, a package is a folder with no tests in it.
  const package::Package told_flat = package::discover(package, LayoutChoice::flat);
  EXPECT_EQ(told_flat.layout, package::Layout::flat);
  EXPECT_TRUE(told_flat.tests.empty());
  EXPECT_EQ(told_flat.ignored, (std::vector<std::string>{"data/", "problem.yaml"}));
  EXPECT_EQ(package::discover(polygon, LayoutChoice::polygon).tests.size(), 5u);

  // A told layout is not swapped for one that would fit. The result of discover is dropped because
  // only the throw matters, and the message must name both the folder and what it lacks.
  const std::string no_data = trouble_of([&] { package::discover(examples, LayoutChoice::package); });
  EXPECT_TRUE(has(no_data, examples) && has(no_data, "no data folder")) << no_data;
  const std::string no_xml = trouble_of([&] { package::discover(package, LayoutChoice::polygon); });
  EXPECT_TRUE(has(no_xml, package) && has(no_xml, "no problem.xml")) << no_xml;
  EXPECT_TRUE(has(trouble_of([&] { package::discover(polygon, LayoutChoice::package); }), "no data folder"));
  EXPECT_TRUE(has(trouble_of([&] { package::discover(package + "/nowhere"); }), "is not a folder"));

  // problem.yaml without data/ is a package all the same, and a broken one.
  TempDir dir;
  // Under auto the problem.yaml alone decides for the package layout, even though 01.in and 01.ans
  // would make a proper flat folder. Told flat, the same folder gives that pair as one test.
  put(dir, "problem.yaml", "name: x\n");
  put(dir, "01.in");
  put(dir, "01.ans", "7\n");
  EXPECT_TRUE(has(trouble_of([&] { package::discover(dir.path().string()); }), "no data folder"));
  EXPECT_EQ(package::discover(dir.path().string(), LayoutChoice::flat).tests.size(), 1u);

  EXPECT_EQ(package::layout_choice_named("auto"), LayoutChoice::auto_);
  EXPECT_EQ(package::layout_choice_named("polygon"), LayoutChoice::polygon);
  // Layout names are matched with their case, and an unknown one gives nullopt rather than falling
  // back to auto.
  EXPECT_EQ(package::layout_choice_named("Polygon"), std::nullopt);
}

// ---------------------------------------------------------------- open format faults

TEST(OpenPackage, FaultsOfTheTestFilesAreReportedAndTheRestRead) {
  TempDir dir;
  put(dir, "data/sample/01.in");
  put(dir, "data/sample/01.out", "7\n");  // .out is no answer in a package
  put(dir, "data/secret/a/01.in");
  put(dir, "data/secret/a/01.ans", "7\n");
  put(dir, "data/secret/a/02.in");          // no .ans
  put(dir, "data/secret/a/03.ans", "7\n");  // no .in
  put(dir, "data/secret/a/notes.desc", "why\n");
  put(dir, "data/secret/b/10.in");
  put(dir, "data/secret/b/10.ans", "7\n");
  put(dir, "data/secret/b/9.in");
  put(dir, "data/secret/b/9.ans", "7\n");
  // This makes secret/b hold both tests and a folder of tests. That is reported once, and the
  // tests on both levels are still read.
  put(dir, "data/secret/b/deeper/01.in");
  put(dir, "data/secret/b/deeper/01.ans", "7\n");
  // Folder c holds no test, so it must not show up as a group; its file is listed as ignored.
  put(dir, "data/secret/c/picture.png", "png");
  put(dir, "data/invalid_input/01.in", "x\n");
  // Links that leave the package are never followed.
  fs::create_symlink("/etc/hostname", dir.path() / "data/secret/a/05.in");
  // create_symlink does not need its target to exist, so the test does not depend on the machine
  // having that file. Both links of the pair end up in the ignored list, and neither counts as a
  // test or as a missing partner.
  fs::create_symlink("/etc/hostname", dir.path() / "data/secret/a/05.ans");

  const package::Package f = package::discover(dir.path().string());
  EXPECT_EQ(f.layout, package::Layout::package);
  // Plain string order: "10" before "9".
  ASSERT_EQ(names(f), (std::vector<std::string>{"sample/01", "secret/a/01", "secret/a/02", "secret/b/10",
                                                "secret/b/9", "secret/b/deeper/01"}));
  // A test without an .ans stays in the list with no answer. The .out beside it does not fill the
  // gap and is listed as ignored.
  EXPECT_EQ(f.tests[0].answer, std::nullopt);
  EXPECT_EQ(f.tests[1].answer, "data/secret/a/01.ans");
  EXPECT_EQ(f.tests[2].answer, std::nullopt);
  EXPECT_EQ(group_names(f), (std::vector<std::string>{"sample", "secret/a", "secret/b", "secret/b/deeper"}));
  // An input without an answer is still a test, but an answer without an input is not: 02 is in
  // the names above and 03 is missing there, though both are reported here.
  EXPECT_EQ(f.errors, (std::vector<std::string>{"data/sample/01.in has no .ans", "data/secret/a/02.in has no .ans",
                                                "data/secret/a/03.ans has no .in",
                                                "data/secret/b holds both tests and folders of tests"}));
  // invalid_input is read as the validators' cases, not as tests.
  EXPECT_EQ(f.ignored, (std::vector<std::string>{"data/sample/01.out", "data/secret/a/05.ans", "data/secret/a/05.in",
                                                 "data/secret/a/notes.desc", "data/secret/c/picture.png"}));
  EXPECT_EQ(f.invalid_inputs, std::vector<std::string>{"data/invalid_input/01.in"});
}

TEST(OpenPackage, GroupArgumentsComeFromTheNearestSettingInEveryForm) {
  TempDir dir;
  for (const char* g : {"sample", "secret/a", "secret/b", "secret/c", "secret/d", "secret/d/e"}) {
    // d holds tests and a group: a fault, but both are read.
    put(dir, std::string("data/") + g + "/01.in");
    put(dir, std::string("data/") + g + "/01.ans", "7\n");
  }
  // A setting may be a list. Its items are joined with spaces, here to "--max-n 50 --strict", and
  // lying in data/ it reaches each group with nothing nearer.
  put(dir, "data/testdata.yaml", "input_validator_flags:\n  - --max-n 50\n  - --strict\n");
  // A setting may also be a map. Its values are joined in their order and the keys dropped, and a
  // value may itself be a list: this gives "--max-n 5 --min-k 2".
  put(dir, "data/secret/b/test_group.yaml", "input_validator_args:\n  checker: --max-n 5\n  other: [--min-k, '2']\n");
  // A map within a map is no form of arguments. It is an error, and the group then has no
  // arguments at all.
  put(dir, "data/secret/c/test_group.yaml", "input_validator_args: {a: {b: c}}\n");
  put(dir, "data/secret/d/testdata.yaml", "input_validator_args: --max-m 3 --colour blue\n");
  put(dir, "data/secret/d/test_group.yaml", "input_validator_args: --max-m 4\n");  // wins over testdata.yaml
  put(dir, "data/secret/d/e/test_group.yaml", "grading: sum\n");  // says nothing of the arguments
  const package::Package f = package::discover(dir.path().string());

  struct Want {
    const char* group;
    const char* args;
    const char* from;
  };
  // The nearest setting replaces those above it and is not merged with them: secret/b loses the
  // --strict of data/testdata.yaml. The unusable one in secret/c still counts as the nearest, so
  // its args are empty and args_from names its file instead of falling back to data/testdata.yaml.
  for (const Want& w : std::vector<Want>{
           {"sample", "--max-n 50 --strict", "data/testdata.yaml"},
           {"secret/a", "--max-n 50 --strict", "data/testdata.yaml"},
           {"secret/b", "--max-n 5 --min-k 2", "data/secret/b/test_group.yaml"},
           {"secret/c", "", "data/secret/c/test_group.yaml"},
           {"secret/d", "--max-m 4", "data/secret/d/test_group.yaml"},
           {"secret/d/e", "--max-m 4", "data/secret/d/test_group.yaml"},
       }) {
    SCOPED_TRACE(w.group);
    const package::Group& g = group(f, w.group);
    EXPECT_EQ(g.args, w.args);
    EXPECT_EQ(g.args_from, w.from);
  }
  // The parsed bounds must follow the joined text, for a setting of the group's own as well as for
  // an inherited one.
  EXPECT_EQ(group(f, "secret/b").narrowing.max_n, 5);
  EXPECT_EQ(group(f, "secret/b").narrowing.min_k, 2);
  EXPECT_TRUE(group(f, "sample").narrowing.strict);
  ASSERT_EQ(f.errors.size(), 2u);
  EXPECT_EQ(f.errors[0], "data/secret/d holds both tests and folders of tests");
  EXPECT_TRUE(has(f.errors[1], "data/secret/c/test_group.yaml") && has(f.errors[1], "input_validator_args"))
      << f.errors[1];

  // Words hopsuite does not know reach the group as written.
  TempDir other;
  put(other, "data/secret/01.in");
  put(other, "data/secret/01.ans", "7\n");
  put(other, "data/secret/test_group.yaml", "input_validator_args: --max-n 9 --colour blue\n");
  // The group is copied, because the package it lies in is a temporary that is gone after this
  // statement. at() throws if there is no group, where [] would be undefined.
  const package::Group g = package::discover(other.path().string()).groups.at(0);
  EXPECT_EQ(g.narrowing.max_n, 9);
  EXPECT_EQ(g.narrowing.unknown, (std::vector<std::string>{"--colour", "blue"}));
}

TEST(OpenPackage, ProblemYamlLimitsAndSubmissions) {
  TempDir dir;
  put(dir, "data/secret/01.in");
  put(dir, "data/secret/01.ans", "7\n");
  // time_limit is in seconds and may have a fraction, memory is in MiB. The 512 here is expected
  // back as 536870912 bytes.
  put(dir, "problem.yaml",
      "name: x\nlimits:\n  time_limit: 2.5\n  memory: 512\n  time_resolution: 0.1\n"
      "  time_multipliers:\n    ac_to_time_limit: 2\n    time_limit_to_tle: 1.5\n");
  put(dir, "submissions/accepted/main.cpp", "int main() {}\n");
  put(dir, "submissions/accepted/b.py", "print(1)\n");
  // A folder inside a verdict folder is one submission, listed as "submissions/accepted/multi"
  // without the file in it.
  put(dir, "submissions/accepted/multi/a.cpp", "int main() {}\n");
  put(dir, "submissions/wrong_answer/wa.cpp", "int main() {}\n");
  put(dir, "submissions/brute_force/slow.cpp", "int main() {}\n");
  put(dir, "submissions/time_limit_exceeded/tle.cpp", "int main() {}\n");
  put(dir, "submissions/run_time_error/rte.cpp", "int main() {}\n");
  // The folder name gives no expected verdict. The submission is still listed, but as unsupported
  // and with the reason.
  put(dir, "submissions/other/x.cpp", "int main() {}\n");
  const package::Package f = package::discover(dir.path().string());
  EXPECT_EQ(f.time_limit_seconds, 2.5);
  EXPECT_EQ(f.memory_limit_bytes, 512LL * 1024 * 1024);
  EXPECT_EQ(f.time_resolution, 0.1);
  EXPECT_EQ(f.ac_to_time_limit, 2.0);
  EXPECT_EQ(f.time_limit_to_tle, 1.5);

  std::vector<std::string> listed;
  // Each submission becomes one line, so a single comparison covers path, verdict, support and
  // order. For other/x.cpp the verdict name is empty, which leaves two spaces before the bracket.
  for (const package::Submission& s : f.submissions) {
    listed.push_back(s.path + " " + s.expected.name + (s.supported ? "" : " (" + s.why_not + ")"));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "submissions/accepted/b.py accepted",
                        "submissions/accepted/main.cpp accepted",
                        "submissions/accepted/multi accepted",
                        "submissions/brute_force/slow.cpp brute_force",
                        "submissions/other/x.cpp  (no expectation: other is no default folder and no entry of submissions.yaml matches it)",
                        "submissions/run_time_error/rte.cpp run_time_error",
                        "submissions/time_limit_exceeded/tle.cpp time_limit_exceeded",
                        "submissions/wrong_answer/wa.cpp wrong_answer",
                    }));
}

TEST(OpenPackage, MalformedYamlIsTroubleNamingTheFileAndLine) {
  struct Case {
    const char* file;
    const char* text;
    const char* says;
  };
  // The rows with an unclosed bracket are not valid YAML and must name a line. The other two parse
  // but hold a value of the wrong kind, and must name the key instead.
  for (const Case& c : std::vector<Case>{
           {"problem.yaml", "name: x\nlimits:\n  time_limit: [1\n", "line "},
           {"problem.yaml", "limits:\n  time_limit: fast\n", "limits.time_limit"},
           {"problem.yaml", "limits: 3\n", "limits"},
           {"data/secret/test_group.yaml", "grading: sum\ninput_validator_args: [--max-n, 3\n", "line "},
       }) {
    SCOPED_TRACE(c.text);
    // A new folder for each row, so a broken file from one row cannot cause the Trouble expected
    // in the next. The test files are complete, which leaves the YAML as the only reason to throw.
    TempDir dir;
    put(dir, "data/secret/01.in");
    put(dir, "data/secret/01.ans", "7\n");
    put(dir, c.file, c.text);
    const std::string message = trouble_of([&] { package::discover(dir.path().string()); });
    EXPECT_TRUE(has(message, dir / c.file) && has(message, c.says)) << message;
  }
}

// ---------------------------------------------------------------- Polygon faults

std::string polygon_xml(const std::string& input_pattern, const std::string& answer_pattern,
                        const std::string& tests, const std::string& solutions = "") {
  // The "pretests" set comes first and has another pattern and no limits, so a reader that took
  // the first testset instead of the one named "tests" would fail the checks. The arguments go in
  // unescaped and must already be valid XML text.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<problem>\n <judging>\n  <testset name=\"pretests\">\n"
         "   <input-path-pattern>pre/%d</input-path-pattern>\n  </testset>\n  <testset name=\"tests\">\n"
         "   <time-limit>2500</time-limit>\n   <memory-limit>67108864</memory-limit>\n"
         "   <input-path-pattern>" +
         input_pattern + "</input-path-pattern>\n   <answer-path-pattern>" + answer_pattern +
         "</answer-path-pattern>\n   <tests>\n" + tests + "   </tests>\n  </testset>\n </judging>\n <assets>\n" +
         "  <solutions>\n" + solutions + "  </solutions>\n </assets>\n</problem>\n";
}

TEST(PolygonPackage, MissingListedFilesAreLeftOutAndReported) {
  TempDir dir;
  // The tests are numbered from 1 in the order listed: 01 is the sample, 02 and 05 are in g, 03 is
  // in h and 04 has no group.
  put(dir, "problem.xml",
      polygon_xml("tests/%02d", "tests/%02d.a",
                  "<test sample=\"true\"/><test group=\"g\"/><test group=\"h\"/><test/><test group=\"g\"/>"));
  // On disk 01 and 05 are complete, 02 and 04 have only an input, and 03 has only an answer. 04
  // gets its answer as a link further down.
  for (const char* file : {"tests/01", "tests/01.a", "tests/02", "tests/03.a", "tests/04", "tests/05", "tests/05.a"}) {
    put(dir, file, "7\n");
  }
  fs::create_symlink("/etc/hostname", dir.path() / "tests/04.a");  // leaves the package
  put(dir, "tests/06", "7\n");                                       // not listed: not a test
  const package::Package f = package::discover(dir.path().string());
  EXPECT_EQ(f.layout, package::Layout::polygon);
  ASSERT_EQ(names(f), (std::vector<std::string>{"tests/01", "tests/05"}));
  EXPECT_TRUE(f.tests[0].sample);
  EXPECT_EQ(f.tests[0].group, "");
  EXPECT_EQ(f.tests[1].group, "g");
  // Group h had only test 3, whose input is missing, so the group is gone as well. Group g stays
  // because of test 5.
  EXPECT_EQ(group_names(f), (std::vector<std::string>{"g"}));
  // An input without its answer is left to the main solution to answer (an audit makes it).
  ASSERT_EQ(f.to_make.size(), 1u);
  // The number is the one from problem.xml, counted from 1. Only test 2 is here: test 3 has no
  // input to answer, and the answer of test 4 is there but leads out of the package, so both are
  // errors instead.
  EXPECT_EQ(f.to_make[0].index, 2);
  EXPECT_EQ(f.to_make[0].cmd, "");
  EXPECT_FALSE(f.to_make[0].files.answer);
  EXPECT_EQ(f.to_make[0].position, 1u);
  ASSERT_EQ(f.errors.size(), 2u);
  EXPECT_TRUE(has(f.errors[0], "tests/03") && has(f.errors[0], "test 3")) << f.errors[0];
  EXPECT_TRUE(has(f.errors[1], "tests/04.a") && has(f.errors[1], "test 4")) << f.errors[1];
  // problem.xml gives the time in milliseconds, so 2500 becomes 2.5, while the memory limit is
  // already in bytes.
  EXPECT_EQ(f.time_limit_seconds, 2.5);
  EXPECT_EQ(f.memory_limit_bytes, 67108864);
}

TEST(PolygonPackage, PathPatternsAreFormattedByHopsuiteAndMustStayInside) {
  struct Format {
    const char* pattern;
    std::int64_t number;
    std::optional<std::string> path;
  };
  // A pattern needs exactly one %d, with an optional width of one digit that a 0 may precede; %%
  // stands for a percent sign. The width is a minimum: %02d turns 3 into "03" but leaves 123
  // whole, and %3d pads 7 with two spaces. Anything else gives nullopt, such as no number, two
  // numbers, another conversion, or a two-digit width like %10d.
  for (const Format& c : std::vector<Format>{
           {"tests/%02d", 3, "tests/03"},
           {"tests/%02d.a", 123, "tests/123.a"},
           {"%d", 12, "12"},
           {"t/%3d.in", 7, "t/  7.in"},
           {"t/%09d", 1, "t/000000001"},
           {"100%%/%d", 1, "100%/1"},
           {"tests/plain", 1, std::nullopt},
           {"tests/%d/%d", 1, std::nullopt},
           {"tests/%s", 1, std::nullopt},
           {"tests/%x", 1, std::nullopt},
           {"tests/%n", 1, std::nullopt},
           {"tests/%0d", 1, std::nullopt},
           {"tests/%10d", 1, std::nullopt},
           {"tests/%-2d", 1, std::nullopt},
           {"tests/%", 1, std::nullopt},
           {"tests/%02", 1, std::nullopt},
       }) {
    EXPECT_EQ(hopsuite::package::format_path_pattern(c.pattern, c.number), c.path) << c.pattern;
  }

  struct Bad {
    const char* input;
    const char* answer;
    const char* says;
  };
  // The first three rows are refused for their form, and the message must quote the pattern. The
  // last three are well formed but lead outside. In "tests/../../%02d.a" the first .. only returns
  // to the package folder and the second leaves it.
  for (const Bad& c : std::vector<Bad>{
           {"tests/%s", "tests/%02d.a", "tests/%s"},
           {"tests/%02d", "tests/%d%d.a", "tests/%d%d.a"},
           {"tests/01", "tests/01.a", "tests/01"},
           {"../%02d", "tests/%02d.a", "outside the package"},
           {"/etc/%d", "tests/%02d.a", "outside the package"},
           {"tests/%02d", "tests/../../%02d.a", "outside the package"},
       }) {
    SCOPED_TRACE(c.input);
    TempDir dir;
    put(dir, "problem.xml", polygon_xml(c.input, c.answer, "<test/>"));
    // The ordinary files for test 1 are there, so a missing file cannot be what the message is
    // about.
    put(dir, "tests/01", "7\n");
    put(dir, "tests/01.a", "7\n");
    const std::string message = trouble_of([&] { package::discover(dir.path().string()); });
    EXPECT_TRUE(has(message, c.says)) << message;
  }
}

TEST(PolygonPackage, MalformedXmlIsTroubleWithTheParsersWordsAndOffset) {
  // A wrong closing tag, a tag cut short, an empty file, and XML that is well formed but has no
  // testset. The last is no parser error, so the loop asks only that the message name the file.
  for (const char* xml : {"<problem><judging><testset name=\"tests\"></judging></problem>", "<problem", "",
                          "<problem>\n<judging/>\n</problem>"}) {
    SCOPED_TRACE(xml);
    TempDir dir;
    put(dir, "problem.xml", xml);
    const std::string message = trouble_of([&] { package::discover(dir.path().string()); });
    EXPECT_TRUE(has(message, dir / "problem.xml")) << message;
  }
  TempDir dir;
  // Here </judging> comes while testset is still open, which only the parser can notice, so its
  // own words and the offset have to reach the message.
  put(dir, "problem.xml", "<problem><judging><testset name=\"tests\"></judging></problem>");
  const std::string message = trouble_of([&] { package::discover(dir.path().string()); });
  EXPECT_TRUE(has(message, "malformed XML") && has(message, "offset")) << message;
}

TEST(PolygonPackage, SolutionTagsBecomeExpectedVerdicts) {
  TempDir dir;
  std::string solutions;
  // The letters in front of the file names put them in the same order by path as in this table,
  // which keeps the expected list easy to compare.
  const std::vector<std::pair<std::string, std::string>> tagged = {
      {"a-main.cpp", "main"},
      {"b-accepted.cpp", "accepted"},
      {"c-wa.cpp", "wrong-answer"},
      {"d-rejected.cpp", "rejected"},
      {"e-tle.cpp", "time-limit-exceeded"},
      {"f-failed.cpp", "failed"},
      {"g-mle.cpp", "memory-limit-exceeded"},
      {"h-either.cpp", "time-limit-exceeded-or-accepted"},
  };
  for (const auto& [file, tag] : tagged) {
    solutions += "<solution tag=\"" + tag + "\"><source path=\"solutions/" + file + "\" type=\"cpp.g++17\"/></solution>\n";
    put(dir, "solutions/" + file, "int main() {}\n");
  }
  // Written last in the XML but expected first in the list, since submissions are ordered by path
  // and '.' sorts before 's'. It keeps its tag as the verdict and is marked unsupported rather
  // than dropped or thrown on.
  solutions += "<solution tag=\"main\"><source path=\"../outside.cpp\"/></solution>\n";
  put(dir, "problem.xml", polygon_xml("tests/%02d", "tests/%02d.a", "", solutions));
  const package::Package f = package::discover(dir.path().string());
  std::vector<std::string> listed;
  for (const package::Submission& s : f.submissions) {
    listed.push_back(s.path + " " + s.expected.name + (s.supported ? "" : "(" + s.why_not + ")"));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "../outside.cpp main(its path leaves the package)",
                        "solutions/a-main.cpp main",
                        "solutions/b-accepted.cpp accepted",
                        "solutions/c-wa.cpp wrong-answer",
                        "solutions/d-rejected.cpp rejected",
                        "solutions/e-tle.cpp time-limit-exceeded",
                        "solutions/f-failed.cpp failed",
                        "solutions/g-mle.cpp memory-limit-exceeded",
                        "solutions/h-either.cpp time-limit-exceeded-or-accepted",
                    }));
  // A testset that lists no tests is not Trouble: the package is read with its submissions and an
  // empty test list.
  EXPECT_TRUE(f.tests.empty());
}

}  // namespace
}  // namespace hop::test
