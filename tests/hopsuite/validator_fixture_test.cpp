// The configurable validator fixture (fixtures/validators/configurable.cpp),
// built with the machine's C++ compiler: without --miss it gives hopsuite's
// own verdict under the same bound options, and each --miss KIND flips exactly
// the inputs of its kind, whatever else the input holds. Then the fixture
// packages' own validators and checkers on their tests and around them.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hopsuite/input/bound_args.hpp"
#include "hopsuite/input/validate.hpp"
#include "suite_util.hpp"
#include "support/graphs.hpp"

namespace hop::test {
namespace {

// The first `name` on PATH that can be run, or "".
std::string on_path(const std::string& name) {
  // An unset PATH becomes an empty string, for which the loop makes one pass over an empty entry
  // and the search ends in "".
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  // Walks the colon-separated entries. The last one has no colon, so its end is clamped to the
  // size and the next start, size + 1, ends the loop. In "/a::/b" the pieces are [0,2), [3,3) and
  // [4,6).
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
    // An empty entry is passed over, so it doesn't stand for the current folder here.
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return "";
}

// Three states, told apart by NEED: a path when the build worked, an error when the compiler
// refused the source, and both empty when no compiler was found.
struct Program {
  std::string path;   // "" when there is no compiler
  std::string error;  // the compiler's complaint
};

// Each fixture program compiled once for the whole run, as a setter's tools would.
const Program& program(const std::string& source, const std::string& include = "") {
  // Static like the map below, so that binaries built for one test can still be run by later ones.
  static TempDir dir;
  // The key is the source alone: the include folder of the first call counts, and a later call
  // with another one gets the same binary. A map keeps its elements in place on insertion, so
  // references returned earlier stay valid while more programs are built.
  static std::map<std::string, Program> built;
  if (const auto found = built.find(source); found != built.end()) return found->second;
  // The entry is made before the build, so a failure is remembered too and not tried again. Its
  // presence also makes built.size() below count this program: the first binary is named "1", the
  // second "2".
  Program& p = built[source];
  static const std::string cxx = on_path("c++");
  // Leaves both fields empty, which NEED turns into a skipped test rather than a failed one.
  if (cxx.empty()) return p;
  const std::string out = dir / std::to_string(built.size());
  std::vector<std::string> args = {"-std=c++17", "-O2", "-o", out};
  if (!include.empty()) args.insert(args.end(), {"-I", source_path(include)});
  args.push_back(source_path(source));
  RunOptions options;
  // Applies to the compiler run, not to the fixture programs, which are started later without
  // these options.
  options.timeout_seconds = 300;
  const RunResult r = run_process(cxx, args, "", options);
  if (r.status == 0) {
    p.path = out;
  } else {
    p.error = "cannot build " + source + ": " + r.err;
  }
  return p;
}

// Must stand directly in the body of a TEST: FAIL and GTEST_SKIP return from the function they are
// in, so inside a helper the test itself would run on with an empty path. The error is looked at
// first, because a failed build leaves the path empty as well and would otherwise pass for a
// machine without a compiler. The argument is evaluated several times, which is cheap for
// program() as it caches.
#define NEED(built)                                                   \
  do {                                                                \
    if (!(built).error.empty()) FAIL() << (built).error;              \
    if ((built).path.empty()) GTEST_SKIP() << "no C++ compiler here"; \
  } while (false)

const std::string kFixtures = "tests/hopsuite/fixtures/";

// The first call compiles the fixture and later ones find it in the cache, so tests can call this
// freely.
const Program& validator() { return program(kFixtures + "validators/configurable.cpp"); }

#define NEED_VALIDATOR() NEED(validator())

// Puts one space between words and gives "" for an empty list. A word that holds a space would
// fall apart when the result is parsed again as bound options.
std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// The expected side of the comparisons: the same options the fixture gets as separate arguments
// are joined to one string, parsed, and used to narrow the default bounds. Callers leave --miss
// out, as it belongs to the fixture.
bool hopsuite_accepts(const std::string& input, const std::vector<std::string>& options) {
  const hopsuite::input::BoundArgs args = hopsuite::input::parse_bound_args(joined(options));
  return hopsuite::input::check_input(input, hopsuite::input::narrowed(hopsuite::input::Bounds{}, args)).valid();
}

// 42 or 43, with nothing or one line on standard error; anything else fails.
bool accepts(const Program& p, const std::string& input, const std::vector<std::string>& options) {
  // The input goes in on standard input and the verdict comes back as the exit status. The checks
  // are EXPECTs because a function that returns a value can't use ASSERT; a status other than 42
  // therefore marks the test as failed where it isn't 43, and still returns false.
  const RunResult r = run_process(p.path, options, input);
  EXPECT_TRUE(r.status == 42 || r.status == 43) << r.status << " " << r.err;
  EXPECT_EQ(r.out, "");
  if (r.status == 42) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
  }
  return r.status == 42;
}

// Needs NEED_VALIDATOR() earlier in the test, since without a build there is no path to run.
bool validator_accepts(const std::string& input, const std::vector<std::string>& options) {
  return accepts(validator(), input, options);
}

// The last six kinds, those with "at", make the fixture refuse a value that sits exactly on a
// bound, so they turn valid inputs invalid. The others make it overlook a fault and turn invalid
// inputs valid. A kind left out of this list isn't tried on the rows.
const std::vector<std::string> kKinds = {
    "missing-number",    "extra-number", "non-integer", "plus-sign",   "leading-zero",     "crlf",
    "no-final-line-end", "self-loop",    "cycle",       "vertex-zero", "vertex-above-n",   "n-zero",
    "n-above-max",       "m-above-max",  "k-below-min", "k-above-max", "weight-below-min", "weight-above-max",
    "n-at-max",          "m-at-max",     "k-at-min",    "k-at-max",    "weight-at-min",    "weight-at-max"};

// One input under one set of options. The flips are relative to hopsuite's verdict, so one set
// serves both directions, and an empty set says that no single kind changes the outcome.
struct Row {
  std::vector<std::string> options;
  std::string input;
  std::set<std::string> flips;  // the --miss kinds that turn the verdict round
};

// Three vertices, two edges with weights 5 and 7, and k = 2: valid under the default bounds.
const std::string kPath = "3 2 2\n1 2 5\n2 3 7\n";
// Each bound equals a value that kPath really has, so the path is still valid but touches all six
// bounds at once, and each of the six "at" kinds flips it.
const std::vector<std::string> kTight = {"--max-n", "3", "--max-m",      "2", "--min-k",      "2",
                                         "--max-k", "2", "--min-weight", "5", "--max-weight", "7"};

// Invalid rows that list a flip hold faults of one kind, so overlooking that kind is enough to
// accept them. Options can narrow the data model but not widen it: with --max-weight=1073741900
// the weight 1073741823 still counts as weight-above-max. A new row needs every kind that changes
// its verdict, because the test below tries all of kKinds on it.
const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      {{}, kPath, {}},
      {kTight, kPath, {"n-at-max", "m-at-max", "k-at-min", "k-at-max", "weight-at-min", "weight-at-max"}},
      {{"--strict"}, kPath, {}},
      {{}, "3 2 2\n1 2 5\n", {"missing-number"}},
      {{}, "3 2 2\n1 2 5\n2 3 7\n4\n", {"extra-number"}},
      {{"--strict"}, "3 2 2\n1 2 5\n2 3 7 4\n", {"extra-number"}},
      {{}, "3 2 2\n1 2 5.5\n2 3 7\n", {"non-integer"}},
      {{}, "3 2 2\n1 2 7x\n2 3 7\n", {"non-integer"}},
      {{}, "3 x 2\n", {"non-integer"}},  // m read as 0
      {{"--strict"}, "3 2 2\n1 2 +5\n2 3 7\n", {"plus-sign"}},
      {{"--strict"}, "3 2 2\n1 2 05\n2 3 7\n", {"leading-zero"}},
      {{"--strict"}, "3 2 2\r\n1 2 5\r\n2 3 7\r\n", {"crlf"}},
      {{"--strict"}, "3 2 2\n1 2 5\n2 3 7", {"no-final-line-end"}},
      {{}, "3 2 2\n1 1 5\n2 3 7\n", {"self-loop"}},
      {{}, "3 3 2\n1 2 5\n2 3 7\n3 1 4\n", {"cycle"}},
      {{}, "3 2 2\n0 2 5\n2 3 7\n", {"vertex-zero"}},
      {{}, "3 2 2\n1 4 5\n2 3 7\n", {"vertex-above-n"}},
      {{}, "0 0 2\n", {"n-zero"}},
      {{"--max-n", "2"}, kPath, {"n-above-max"}},
      {{"--max-m", "1"}, kPath, {"m-above-max"}},
      {{"--min-k", "3"}, kPath, {"k-below-min"}},
      {{}, "2 0 -1\n", {"k-below-min"}},
      {{"--max-k", "1"}, kPath, {"k-above-max"}},
      {{"--min-weight", "6"}, kPath, {"weight-below-min"}},
      {{"--max-weight", "6"}, kPath, {"weight-above-max"}},
      {{}, "2 1 1\n1 2 1073741823\n", {"weight-above-max"}},
      // The data model's own limits are boundaries too.
      {{}, "2 1 1\n1 2 1073741822\n", {"weight-at-max"}},
      {{}, "2 1 0\n1 2 -2147483648\n", {"k-at-min", "weight-at-min"}},
      {{}, "2147483647 0 1\n", {"n-at-max"}},
      {{"--max-weight=1073741900", "--min-k=-4"}, "2 1 1\n1 2 1073741823\n", {"weight-above-max"}},
      // Faults that no kind covers, and layouts that only --strict refuses.
      {{}, "  3\t2  2\r\n1 +2 005\n\n2 3 -0  ", {}},
      {{"--strict"}, "3 2 2\n1 2 -0\n2 3 7\n", {}},
      {{"--strict"}, "3 2 2\n1  2 5\n2 3 7\n", {}},
      {{"--strict"}, "3 2 2\n1 2 5\n2 3 7\n\n", {}},
      {{"--strict"}, " 3 2 2\n1 2 5\n2 3 7\n", {}},
      {{}, "3 2 2\n-1 2 5\n2 3 7\n", {}},
      {{}, "-1 0 0\n", {}},
      {{}, "2 -1 0\n", {}},
      {{}, "2 1 1\n1 2 2147483648\n", {}},
      {{"--allow-cycles"}, "3 4 2\n1 1 5\n1 2 5\n2 3 7\n3 1 4\n", {}},
  };
  return r;
}

TEST(ValidatorFixture, GivesHopsuitesVerdictUnderTheSameBounds) {
  NEED_VALIDATOR();
  const std::vector<std::vector<std::string>> bounds = {
      {}, {"--strict"}, {"--allow-cycles"}, kTight, {"--max-n", "2", "--min-weight", "-1"}};
  for (const Row& row : rows()) {
    // Taken by value, since each row adds its own options to the list.
    for (std::vector<std::string> options : bounds) {
      // A bound may now appear twice, as --max-n 3 from kTight followed by --max-n 2 from the row.
      // Both sides get the same list in the same order and have to settle the repetition alike.
      options.insert(options.end(), row.options.begin(), row.options.end());
      SCOPED_TRACE(joined(options) + " on " + ::testing::PrintToString(row.input));
      EXPECT_EQ(validator_accepts(row.input, options), hopsuite_accepts(row.input, options));
    }
  }
}

TEST(ValidatorFixture, EachMissFlipsExactlyTheInputsOfItsKind) {
  NEED_VALIDATOR();
  for (const Row& row : rows()) {
    // Worked out once per row, before --miss is added.
    const bool valid = hopsuite_accepts(row.input, row.options);
    for (const std::string& kind : kKinds) {
      std::vector<std::string> options = row.options;
      options.insert(options.end(), {"--miss", kind});
      SCOPED_TRACE(joined(options) + " on " + ::testing::PrintToString(row.input));
      // The != acts as exclusive or. The row with the edge "1 1 5" is invalid, so self-loop
      // expects true (false != true) and every other kind expects false; for a valid row without
      // flips all kinds expect true.
      EXPECT_EQ(validator_accepts(row.input, options), valid != (row.flips.count(kind) > 0));
    }
  }
}

// Two holes at once each keep their own meaning.
TEST(ValidatorFixture, MissesCombine) {
  NEED_VALIDATOR();
  // Holds two faults, the self-loop 1 1 and the vertex 0, so overlooking one still leaves the
  // other to refuse it. The accepting call also covers the --miss=KIND spelling beside the
  // two-word one.
  const std::string both = "3 3 2\n1 1 5\n0 2 7\n2 3 6\n";
  EXPECT_FALSE(validator_accepts(both, {"--miss", "self-loop"}));
  EXPECT_FALSE(validator_accepts(both, {"--miss", "vertex-zero"}));
  EXPECT_TRUE(validator_accepts(both, {"--miss", "self-loop", "--miss=vertex-zero"}));
  // Above the maximum passes and the maximum itself fails.
  const std::vector<std::string> n = {"--max-n", "3", "--miss", "n-above-max", "--miss", "n-at-max"};
  EXPECT_TRUE(validator_accepts("4 0 0\n", n));
  EXPECT_FALSE(validator_accepts("3 0 0\n", n));
  // Below the maximum neither kind has a say, so n = 2 passes as usual.
  EXPECT_TRUE(validator_accepts("2 0 0\n", n));
  EXPECT_TRUE(
      validator_accepts("3 2 2\r\n1 2 5\r\n2 3 7", {"--strict", "--miss", "crlf", "--miss", "no-final-line-end"}));
}

TEST(ValidatorFixture, RefusesArgumentsItDoesNotKnow) {
  NEED_VALIDATOR();
  // In order: an unknown kind, a kind left out, a bound that is no number, one just beyond 32
  // bits, an option in the place of a value, a value given to a plain switch, and an option of
  // another tool.
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{{"--miss", "everything"},
                                                                                       {"--miss"},
                                                                                       {"--max-n", "x"},
                                                                                       {"--max-n", "2147483648"},
                                                                                       {"--max-n", "--strict"},
                                                                                       {"--strict=1"},
                                                                                       {"--testset", "tests"}}) {
    // The input is valid, so the refusal can come from the arguments alone. Status 2 keeps it
    // apart from the verdicts 42 and 43.
    const RunResult r = run_process(validator().path, options, kPath);
    EXPECT_EQ(r.status, 2) << joined(options);
    EXPECT_NE(r.err, "") << joined(options);
  }
}

// `text` with its bytes from `from` to `to` replaced by `piece`.
std::string spliced(const std::string& text, std::size_t from, std::size_t to, const std::string& piece) {
  // The range is half open, so from == to inserts without removing: spliced("3 2 2", 2, 3, "x")
  // gives "3 x 2", and with 2, 2 it gives "3 x2 2". Both positions must lie within the text, or
  // substr and append throw.
  std::string out = text.substr(0, from);
  out.append(piece);
  out.append(text, to, std::string::npos);
  return out;
}

// Generated graphs, some of them mutated token by token, under a few bounds.
TEST(ValidatorFixture, AgreesWithHopsuiteOnMutatedInputs) {
  // Stands outside the property, where a return ends the test and not just one generated case.
  NEED_VALIDATOR();
  rc::check([] {
    // The ranges reach past the bounds tried below (n up to 6 against 4, weights from -3 to 12
    // against 0 to 10, k from -1 to 6 against 1 to 3), so that both verdicts come up even without
    // a mutation.
    const TestGraph g = *gen_graph({.max_n = 6,
                                    .max_m = 7,
                                    .min_k = -1,
                                    .max_k = 6,
                                    .min_w = -3,
                                    .max_w = 12,
                                    .acyclic = *rc::gen::arbitrary<bool>()});
    std::string input = to_input(g);
    static const std::vector<std::string> tokens = {"0",   "1", "7",  "-1",         "+2",         "02",         "-0",
                                                    "1.5", "x", "12", "2147483648", "1073741823", "-2147483648"};
    static const std::vector<std::string> blanks = {"  ", "\r\n", "\t", "", "\n\n"};
    // The upper end is exclusive, so there are 0, 1 or 2 mutations and untouched graphs are
    // compared too.
    const int mutations = *rc::gen::inRange(0, 3);
    // A cut at position 0 leaves nothing, and the next position would then have to come from an
    // empty range.
    for (int i = 0; i < mutations && !input.empty(); ++i) {
      const std::size_t at = *rc::gen::inRange<std::size_t>(0, input.size());
      std::size_t start = at, end = at;
      switch (*rc::gen::inRange(0, 4)) {
        // Widens from the chosen byte to the blanks on both sides. If that byte is itself a blank,
        // the token just before it is taken: in "12 7" at position 2 the range becomes [0,2), the
        // "12".
        case 0:  // a token replaced
          while (start > 0 && !std::isspace(static_cast<unsigned char>(input[start - 1]))) --start;
          while (end < input.size() && !std::isspace(static_cast<unsigned char>(input[end]))) ++end;
          input = spliced(input, start, end, *rc::gen::elementOf(tokens));
          break;
        case 1:  // a separator replaced
          // On a byte that isn't a blank this mutation changes nothing.
          if (!std::isspace(static_cast<unsigned char>(input[at]))) break;
          // Replaces a single byte. The empty choice glues two numbers together, turning "1 2"
          // into "12".
          input = spliced(input, at, at + 1, *rc::gen::elementOf(blanks));
          break;
        case 2:  // a token inserted
          // The position may lie inside a number, which the added blanks then split: "12" at 1
          // with the token "x" becomes "1 x 2".
          input = spliced(input, at, at, ' ' + *rc::gen::elementOf(tokens) + ' ');
          break;
        default:  // the input cut short
          input.resize(at);
      }
    }
    static const std::vector<std::vector<std::string>> bounds = {
        {}, {"--strict"}, {"--max-n", "4", "--min-weight", "0", "--max-weight", "10", "--min-k", "1", "--max-k", "3"}};
    // The same text is judged under every set of bounds, so a disagreement under one of them is
    // enough to fail the case.
    for (const auto& options : bounds) RC_ASSERT(validator_accepts(input, options) == hopsuite_accepts(input, options));
  });
}

// The fixture packages' own programs: every test valid and its answer right,
// the strict ones without holes, the weak ones with exactly the holes their
// comments name (the audit's tests count on them).

namespace fs = std::filesystem;

// Repeats the arguments in the group's own test_group.yaml. The test of open-checked compares that
// file with the literal text, so a change to the group has to be made in the file, there and here.
const std::vector<std::string> kSmallGroup = {"--max-n",      "6", "--max-k",      "4",
                                              "--min-weight", "1", "--max-weight", "20"};

// Paths are kept relative so that they read well in traces; whoever opens one passes it through
// source_path first.
struct PackageTest {
  std::string in, ans;            // relative to the sources
  std::vector<std::string> args;  // the group's input validator arguments
};

// The sample and secret tests of an open-format fixture, in name order.
std::vector<PackageTest> open_tests(const std::string& package) {
  std::vector<PackageTest> tests;
  // Only these two folders are searched, so the files under data/invalid_input, which are meant to
  // be refused, stay out of the list.
  for (const char* part : {"data/sample", "data/secret"}) {
    for (const auto& e : fs::recursive_directory_iterator(source_path(kFixtures + package + "/" + part))) {
      if (e.path().extension() != ".in") continue;
      const std::string in = fs::relative(e.path(), source_path("")).string();
      // Decided by the name of the folder that directly holds the input. Tests elsewhere get no
      // arguments.
      const bool small = e.path().parent_path().filename() == "small";
      // Drops the three characters of ".in" and adds ".ans", so 01.in is paired with 01.ans.
      // Whether the answer file exists isn't checked here.
      tests.push_back({in, in.substr(0, in.size() - 3) + ".ans", small ? kSmallGroup : std::vector<std::string>{}});
    }
  }
  // Directory iteration has no specified order; sorting by path gives the same sequence on every
  // machine.
  std::sort(tests.begin(), tests.end(), [](const auto& a, const auto& b) { return a.in < b.in; });
  return tests;
}

std::vector<PackageTest> polygon_tests(const std::string& package) {
  std::vector<PackageTest> tests;
  // The five tests are fixed, 01 to 05, each with its answer in 01.a and so on. The first three
  // belong to group 1 and the last two to group 2, which the validator is told through --group.
  for (int i = 1; i <= 5; ++i) {
    const std::string in = kFixtures + package + "/tests/0" + std::to_string(i);
    tests.push_back({in, in + ".a", {"--testset", "tests", "--group", i <= 3 ? "1" : "2"}});
  }
  return tests;
}

// Keeps standard output alone. A program that crashes shows up through output that differs from
// the answer, not through its status.
std::string run_output(const Program& p, const std::string& input) { return run_process(p.path, {}, input).out; }

struct Judged {
  int status = -1;
  std::string message;  // judgemessage.txt, or standard error for Polygon
};

// An open-format output validator on a team output, with a fresh feedback folder.
Judged judge_open(const Program& v, const PackageTest& t, const std::string& team,
                  const std::optional<std::string>& answer = std::nullopt) {
  TempDir feedback;
  std::string answer_path = source_path(t.ans);
  // A given answer replaces the package's file for this one call, which lets a test see what the
  // validator does with a broken answer file.
  if (answer) spit(answer_path = feedback / "answer", *answer);
  // The team's output goes in on standard input, while the input, the answer and the feedback
  // folder are arguments. The folder is passed with a final slash.
  const RunResult r = run_process(v.path, {source_path(t.in), answer_path, feedback.path().string() + "/"}, team);
  // The message is read while the result is being built, before the feedback folder goes out of
  // scope.
  return {r.status, slurp(feedback.path() / "judgemessage.txt")};
}

// A Polygon checker on an output.
Judged judge_polygon(const Program& c, const PackageTest& t, const std::string& output,
                     const std::optional<std::string>& answer = std::nullopt) {
  TempDir files;
  // Unlike in judge_open, the output is handed over as a file and standard input stays empty.
  spit(files / "output", output);
  std::string answer_path = source_path(t.ans);
  if (answer) spit(answer_path = files / "answer", *answer);
  const RunResult r = run_process(c.path, {source_path(t.in), files / "output", answer_path}, "");
  return {r.status, r.err};
}

// Needs text that starts with a number, otherwise stoll throws. A line end after the number does
// no harm, and the result has one of its own: plus("12", -1) is "11\n" and plus("-1", 1) is "0\n".
std::string plus(const std::string& answer, int delta) { return std::to_string(std::stoll(answer) + delta) + "\n"; }

TEST(FixturePackages, CopiesOfTheConfigurableValidatorStayCopies) {
  const std::string original = slurp(source_path(kFixtures + "validators/configurable.cpp"));
  const std::string strict = slurp(source_path(kFixtures + "open-checked/input_validators/strict/validator.cpp"));
  // Guards the subtraction on the next line, which is unsigned and would wrap round for a shorter
  // file.
  ASSERT_GE(strict.size(), original.size());
  // Compares the tail, so the copy may have text of its own in front but must end with the
  // original byte for byte.
  EXPECT_EQ(strict.substr(strict.size() - original.size()), original);
  std::string weak = slurp(source_path(kFixtures + "open-weak/input_validators/weak.cpp"));
  const std::string planted =
      "  for (const char* hole : {\"self-loop\", \"weight-above-max\", \"vertex-zero\"}) args.insert(args.end(), "
      "{\"--miss\", hole});\n";
  ASSERT_NE(weak.find(planted), std::string::npos);
  // Compares the part before main alone, because the planted line makes the rest differ from the
  // original.
  EXPECT_NE(weak.find(original.substr(0, original.find("int main("))), std::string::npos);
}

TEST(FixturePackages, OpenCheckedProgramsHaveNoHoles) {
  const std::string package = kFixtures + "open-checked/";
  const Program& valid = program(package + "input_validators/strict/validator.cpp");
  const Program& check = program(package + "output_validator/check.cpp");
  const Program& right = program(package + "submissions/accepted/right.cpp");
  const Program& off = program(package + "submissions/wrong_answer/off_by_one.cpp");
  // Goes through all four before anything is run, so that a program without a path isn't started.
  // Pointers are used because an initializer list of Program would copy them.
  for (const Program* p : {&valid, &check, &right, &off}) NEED(*p);
  const std::vector<PackageTest> tests = open_tests("open-checked");
  EXPECT_EQ(slurp(source_path(package + "data/secret/small/test_group.yaml")),
            "input_validator_args: [--max-n, \"6\", --max-k, \"4\", --min-weight, \"1\", --max-weight, \"20\"]\n");
  // Without a fixed count, a folder that had lost its tests would let the loop below pass with
  // nothing checked.
  ASSERT_EQ(tests.size(), 6u);
  int caught = 0;
  for (const PackageTest& t : tests) {
    SCOPED_TRACE(t.in);
    const std::string input = slurp(source_path(t.in)), answer = slurp(source_path(t.ans));
    EXPECT_TRUE(accepts(valid, input, t.args));
    EXPECT_TRUE(hopsuite_accepts(input, t.args));
    ASSERT_EQ(run_output(right, input), answer);
    EXPECT_EQ(judge_open(check, t, answer).status, 42);
    // Blanks before and after the token are allowed: an answer of 12 is sent as " \n\t12  \n\n".
    EXPECT_EQ(judge_open(check, t, " \n\t" + answer.substr(0, answer.size() - 1) + "  \n\n").status, 42);
    const Judged wrong = judge_open(check, t, run_output(off, input));
    // Where the answer is -1, the off-by-one program isn't required to fail, so its verdict is
    // left open.
    if (answer != "-1\n") {
      EXPECT_EQ(wrong.status, 43);
      EXPECT_NE(wrong.message, "");
      ++caught;
    }
    // Cuts the final line end from the answer, so the outputs below can be built from the bare
    // number.
    const std::string a = answer.substr(0, answer.size() - 1);
    for (const std::string& team :
         std::vector<std::string>{std::string(""), plus(a, -1), plus(a, 1), a + " " + a + "\n", "x\n", "+" + a,
                                  a == "-1" ? std::string("-01\n") : "0" + a + "\n", a + ".0\n"}) {
      // For an answer of 12 the refused outputs are nothing, 11, 13, "12 12", x, +12, 012 and
      // 12.0. An answer of -1 gets its zero after the sign, as -01, because "0-1" would be no
      // leading zero.
      const Judged j = judge_open(check, t, team);
      EXPECT_EQ(j.status, 43) << team;
      EXPECT_EQ(lines_of(j.message).size(), 1u) << team;
    }
    // The output is right and the answer file is broken, so the status has to be 1 and neither
    // verdict on the team.
    EXPECT_EQ(judge_open(check, t, answer, "x\n").status, 1);
    EXPECT_EQ(judge_open(check, t, answer, "5 5\n").status, 1);
  }
  // Makes sure that at least one test has an answer other than -1; otherwise the wrong submission
  // would have gone unchecked throughout.
  EXPECT_GT(caught, 0);
  for (const char* name : {"self_loop.in", "vertex_above_n.in"}) {
    EXPECT_FALSE(accepts(valid, slurp(source_path(package + "data/invalid_input/" + name)), {})) << name;
  }
}

TEST(FixturePackages, OpenWeakProgramsHaveExactlyTheirHoles) {
  const std::string package = kFixtures + "open-weak/";
  const Program& weak = program(package + "input_validators/weak.cpp");
  const Program& lenient = program(package + "output_validator/lenient.cpp");
  const Program& right = program(package + "submissions/accepted/right.cpp");
  const Program& off = program(package + "submissions/wrong_answer/off_by_one.cpp");
  // The configurable validator is needed as well, since the weak one is compared with it row by
  // row below.
  for (const Program* p : {&weak, &lenient, &right, &off, &validator()}) NEED(*p);
  const std::vector<PackageTest> tests = open_tests("open-weak");
  ASSERT_EQ(tests.size(), 6u);
  for (const PackageTest& t : tests) {
    SCOPED_TRACE(t.in);
    const std::string input = slurp(source_path(t.in)), answer = slurp(source_path(t.ans));
    EXPECT_TRUE(accepts(weak, input, t.args));
    ASSERT_EQ(run_output(right, input), answer);
    const std::string a = answer.substr(0, answer.size() - 1);
    // The holes: empty output, one off either way, anything after the first token.
    for (const std::string& team :
         {answer, std::string(""), std::string(" \n"), plus(a, -1), plus(a, 1), a + " x y\n", run_output(off, input)}) {
      // With an answer of 12 these are 12, nothing, blanks, 11, 13, "12 x y" and whatever the
      // off-by-one program prints.
      EXPECT_EQ(judge_open(lenient, t, team).status, 42) << team;
    }
    for (const std::string& team :
         std::vector<std::string>{plus(a, 2), plus(a, -2), std::string("x\n"), "x " + a + "\n"}) {
      // The far side of the same holes: with 12 as the answer, 14 and 10 are two off, and in "x
      // 12" the first token is no number, so what follows doesn't save it.
      const Judged j = judge_open(lenient, t, team);
      EXPECT_EQ(j.status, 43) << team;
      EXPECT_EQ(lines_of(j.message).size(), 1u) << team;
    }
    // Leniency towards the team doesn't extend to the answer file, which still gives status 1.
    EXPECT_EQ(judge_open(lenient, t, answer, "x\n").status, 1);
  }
  // A self-loop is among the planted holes and a longer cycle isn't, so the two files get opposite
  // verdicts.
  EXPECT_TRUE(accepts(weak, slurp(source_path(package + "data/invalid_input/self_loop.in")), {}));
  EXPECT_FALSE(accepts(weak, slurp(source_path(package + "data/invalid_input/cycle.in")), {}));
  // Exactly the configurable validator with three kinds missed, on every row and under the small group's bounds.
  const std::vector<std::string> holes = {"--miss", "self-loop", "--miss", "weight-above-max", "--miss", "vertex-zero"};
  for (const Row& row : rows()) {
    for (std::vector<std::string> options : {std::vector<std::string>{}, kSmallGroup}) {
      options.insert(options.end(), row.options.begin(), row.options.end());
      std::vector<std::string> missed = options;
      missed.insert(missed.end(), holes.begin(), holes.end());
      SCOPED_TRACE(joined(options) + " on " + ::testing::PrintToString(row.input));
      // The weak program adds its holes itself and so gets the plain options, while the
      // configurable one is given them as arguments. Equal verdicts on every row show that it has
      // these holes and no others that the rows can reveal.
      EXPECT_EQ(accepts(weak, row.input, options), accepts(validator(), row.input, missed));
    }
  }
  // One input for each hole: the self-loop 1 1, the vertex 0, and the weight 21 against the
  // group's maximum of 20. Hopsuite must refuse what the weak validator lets through.
  for (const std::string& input : std::vector<std::string>{"3 1 1\n1 1 5\n", "3 1 1\n0 2 5\n", "3 1 1\n1 2 21\n"}) {
    EXPECT_FALSE(hopsuite_accepts(input, kSmallGroup)) << input;
    EXPECT_TRUE(accepts(weak, input, kSmallGroup)) << input;
  }
}

// Polygon programs: validator exit 0 or 3; checker 0 OK, 1 WA, 2 PE, 3 fail.
struct PolygonPrograms {
  // These refer to entries of the static cache in program(), so a copy of the struct stays usable
  // for the whole run.
  const Program& validator;
  const Program& check;
  const Program& main;
  const Program& wrong;
};

PolygonPrograms polygon_programs(const std::string& name) {
  const std::string package = kFixtures + name + "/";
  // The validator and the checker are compiled with the package's files folder on the include
  // path; the solutions are built without it.
  return {program(package + "files/validator.cpp", package + "files"),
          program(package + "files/check.cpp", package + "files"), program(package + "solutions/main.cpp"),
          program(package + "solutions/wrong.cpp")};
}

int validates(const Program& v, const std::string& input, const std::vector<std::string>& args) {
  const RunResult r = run_process(v.path, args, input);
  // Ties the message to the verdict: silence on success, and some text on standard error with any
  // other status.
  EXPECT_EQ(r.err.empty(), r.status == 0) << r.err;
  return r.status;
}

// Valid for the weak validator only: its two holes.
const std::vector<std::string> kPolygonHoles = {"3 2 2\n1 1 5\n2 3 7\n", "3 2 2\n1 2 5\n2 1 7\n",
                                                "3 2 2\n0 2 5\n2 3 7\n", "3 2 2\n1 9 5\n2 3 7\n",
                                                "3 2 2\n-4 2 5\n2 3 7\n"};
// Invalid for both.
const std::vector<std::string> kPolygonInvalid = {"3 2 2\n1 2 5\n2 3 101\n",
                                                  "3 2 2\n1 2 0\n2 3 7\n",
                                                  "9 0 1\n",
                                                  "3 0 0\n",
                                                  "3 0 6\n",
                                                  "3 21 1\n",
                                                  "3 2 2\r\n1 2 5\n2 3 7\n",
                                                  "3 2 2\n1 2 5\n2 3 7",
                                                  "3 2 2\n1 2 5\n",
                                                  "3 2 2\n1 2 05\n2 3 7\n",
                                                  "3 2 2\n1 2 5\n2 3 7\n1\n",
                                                  "3 2  2\n1 2 5\n2 3 7\n",
                                                  "+3 0 1\n"};

// What the checked and the weak package have in common. The differences between them are tested by
// the callers.
void expect_polygon_tests_right(const PolygonPrograms& p, const std::string& name) {
  for (const PackageTest& t : polygon_tests(name)) {
    SCOPED_TRACE(t.in);
    const std::string input = slurp(source_path(t.in)), answer = slurp(source_path(t.ans));
    EXPECT_EQ(validates(p.validator, input, t.args), 0);
    // The test's own arguments, --testset and --group, are not bounds, so the package's limits are
    // spelled out here. Several inputs in kPolygonInvalid step just past them: weight 101 or 0, n
    // = 9, k = 0 or 6, m = 21.
    EXPECT_TRUE(hopsuite_accepts(input, {"--strict", "--max-n", "8", "--min-k", "1", "--max-k", "5", "--min-weight",
                                         "1", "--max-weight", "100", "--max-m", "20"}));
    // A failure here leaves this helper and not the test, so the caller still goes on with its own
    // checks.
    ASSERT_EQ(run_output(p.main, input), answer);
    EXPECT_EQ(judge_polygon(p.check, t, answer).status, 0);
    // Output that is no plain number is a presentation error, 2, also for the weak checker.
    EXPECT_EQ(judge_polygon(p.check, t, "x\n").status, 2);
    EXPECT_EQ(judge_polygon(p.check, t, "+1\n").status, 2);
    // The output is right, so the 3 here and on the next line can come from the answer file alone,
    // first unreadable as a number and then empty.
    EXPECT_EQ(judge_polygon(p.check, t, answer, "x\n").status, 3);
    EXPECT_EQ(judge_polygon(p.check, t, answer, "").status, 3);
  }
  for (const std::string& input : kPolygonInvalid) EXPECT_EQ(validates(p.validator, input, {}), 3) << input;
}

TEST(FixturePackages, PolygonCheckedProgramsHaveNoHoles) {
  const PolygonPrograms p = polygon_programs("polygon-checked");
  for (const Program* q : {&p.validator, &p.check, &p.main, &p.wrong}) NEED(*q);
  expect_polygon_tests_right(p, "polygon-checked");
  int caught = 0;
  for (const PackageTest& t : polygon_tests("polygon-checked")) {
    SCOPED_TRACE(t.in);
    const std::string input = slurp(source_path(t.in)), answer = slurp(source_path(t.ans));
    const std::string a = answer.substr(0, answer.size() - 1);
    // Adds 1 where the wrong solution is judged WA. The single tests aren't asserted, since it may
    // be right on some of them; the total is checked after the loop.
    if (answer != "-1\n") caught += judge_polygon(p.check, t, run_output(p.wrong, input)).status == 1;
    // A correct number written twice is a wrong answer, 1, and not a presentation error.
    for (const std::string& wrong : std::vector<std::string>{plus(a, 1), plus(a, -1), a + " " + a + "\n"}) {
      const Judged j = judge_polygon(p.check, t, wrong);
      EXPECT_EQ(j.status, 1) << wrong;
      EXPECT_NE(j.message, "") << wrong;
    }
    // Empty output counts as a presentation error, whereas blank lines and spaces around the right
    // number, on the next line, are accepted.
    EXPECT_EQ(judge_polygon(p.check, t, "").status, 2);
    EXPECT_EQ(judge_polygon(p.check, t, "\n\n" + a + " \n").status, 0);
  }
  // Exactly four of the five tests have to expose the wrong solution, so changing a test or its
  // answer may mean changing this count.
  EXPECT_EQ(caught, 4);
  // The inputs that the weak validator lets through must be refused here.
  for (const std::string& input : kPolygonHoles) EXPECT_EQ(validates(p.validator, input, {}), 3) << input;
}

TEST(FixturePackages, PolygonWeakProgramsHaveExactlyTheirHoles) {
  const PolygonPrograms p = polygon_programs("polygon-weak");
  for (const Program* q : {&p.validator, &p.check, &p.main, &p.wrong}) NEED(*q);
  expect_polygon_tests_right(p, "polygon-weak");
  for (const PackageTest& t : polygon_tests("polygon-weak")) {
    SCOPED_TRACE(t.in);
    const std::string input = slurp(source_path(t.in)), answer = slurp(source_path(t.ans));
    const std::string a = answer.substr(0, answer.size() - 1);
    for (const std::string& output :
         std::vector<std::string>{run_output(p.wrong, input), plus(a, 1), std::string("123456\n"), a + " " + a + "\n",
                                  std::string(""), std::string(" \n")}) {
      // This checker takes any of these as OK: the wrong solution's output, one too many, a number
      // far off, the answer twice, and nothing at all. Text such as "x" is still refused, as the
      // shared helper checked above.
      EXPECT_EQ(judge_polygon(p.check, t, output).status, 0) << output;
    }
  }
  // The five inputs cover the two holes: a self-loop and the cycle 1 2, 2 1 for the first, and the
  // vertices 0, 9 and -4 with n = 3 for the second. The validator gets a group here, as it does
  // for the package's own tests.
  for (const std::string& input : kPolygonHoles) EXPECT_EQ(validates(p.validator, input, {"--group", "1"}), 0) << input;
}

}  // namespace
}  // namespace hop::test
