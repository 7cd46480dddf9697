// Hostile and broken input through the real executables, every program:
// input that ends early, tokens that are not integers, numbers outside the
// 32-bit range, vertex numbers outside 1..n and header values at the limits.
// Each error must end with status 1, nothing on standard output and one line
// "<program>: <reason>" on standard error; where the programs' definitions
// state an answer for such values, that answer must come instead.
#include <map>
#include <string>
#include <vector>

#include "support/e2e.hpp"
#include "program_params.hpp"

namespace hop::test {
namespace {

const std::string kLength = "cannot create std::vector larger than max_size()";


bool has_line_end(const std::string& program) { return solvers::find_program(program)->line_end; }

// The answer `digits` as `program` writes it.
Case says(const std::string& program, const std::string& input, const std::string& digits) {
  return answer(program, input, digits + (has_line_end(program) ? "\n" : ""));
}

// The nine numbers of the typical input, one per field, and what each is.
const std::vector<std::string> kTypical = {"3", "2", "2", "1", "2", "5", "2", "3", "7"};

std::string field_name(std::size_t i) {
  static const char* const header[] = {"n", "m", "k"};
  static const char* const triple[] = {"tail", "head", "weight"};
  if (i < 3) return header[i];
  return std::string(triple[(i - 3) % 3]) + " of triple " + std::to_string((i - 3) / 3 + 1);
}

struct Laid {
  std::string text;
  std::vector<std::size_t> offsets;  // byte offset of every number
};

// "n m k\nu v w\n..." with the header and each triple on its own line.
Laid lay_out(const std::vector<std::string>& numbers) {
  Laid laid;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    laid.offsets.push_back(laid.text.size());
    laid.text += numbers[i];
    laid.text += (i == 2 || (i > 2 && (i - 2) % 3 == 0)) ? "\n" : " ";
  }
  return laid;
}

// What each program answers on the typical input 3 2 2 / 1 2 5 / 2 3 7.
const std::map<std::string, std::string> kTypicalAnswer = {
    {"hopheap", "7"},
    {"hopheap-bare", "7"},
    {"hopheap-total", "12"},
    {"hopsweep", "7"},
    {"hopsweep-bare", "7"},
    {"gatescan-capped", "5"},
    {"gatescan-fewest", "5"},
    {"gatescan-allsources", "7"},
    {"gatescan-shortfall", "5"},
    {"gatescan-blankfill", "7"},
    {"gatescan-indexorder", "7"},
    {"depthcheck", "1"},
    {"subsettable", "7"},
    {"lexorders", "7"},
    {"cheapfirst", "7"},
};

class Hostile : public ::testing::TestWithParam<std::string> {
 protected:
  const std::string& program() const { return GetParam(); }
  Case typical(const std::string& input) const { return says(program(), input, kTypicalAnswer.at(program())); }
};

TEST_P(Hostile, TypicalInputInAnySpellingAndNothingAfterTheLastNumberIsRead) {
  // Leading zeros past the reader's chunk size, and blanks as well.
  const std::string zeros(70000, '0'), blanks(70000, ' ');
  expect_cases({
      typical(zeros + "3 2 2 1 2 5 2 3 " + zeros + "7"),
      typical(blanks + "3 2 2 1 2 5" + blanks + "2 3 7" + blanks),
      typical(lay_out(kTypical).text),
      typical("3 2 2 1 2 5 2 3 7"),  // no final line end
      typical("+3 +2 +2\n+1 +2 +5\n+2 +3 +7\n"),
      typical("0003\t02\r\n2\v1\f2 05\n2 3 00000000000000000000007"),
      typical(lay_out(kTypical).text + "x 1e5 -"),
      typical(lay_out(kTypical).text + std::string("\0 99999999999999999999", 22)),
      typical("3 2 2 1 2 5 2 3 7 4 5 6"),  // a triple too many
  });
}

TEST_P(Hostile, InputEndingEarlyAtEveryPositionNamesTheMissingNumber) {
  // Two-digit weights, so that some cuts fall inside a number.
  const std::string full = "3 2 2\n1 2 15\n2 3 17\n";
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    const std::string prefix = full.substr(0, cut);
    std::size_t numbers = 0;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (prefix[i] != ' ' && prefix[i] != '\n' && (i == 0 || prefix[i - 1] == ' ' || prefix[i - 1] == '\n')) {
        ++numbers;
      }
    }
    if (numbers == 9) continue;  // "... 2 3 1": complete, with weight 1
    expect_case(fails(program(), prefix,
                      "input ends early: number " + std::to_string(numbers + 1) + " (" +
                          field_name(numbers) + ") is missing"));
  }
  // A header that asks for more triples than come.
  expect_case(fails(program(), "3 5 2 1 2 5 2 3 7", "number 10 (tail of triple 3) is missing"));
  expect_case(fails(program(), "3 2147483647 2  1 2 5  2 3 7", "number 10 (tail of triple 3) is missing"));
}

// Tokens the reader must refuse wherever they stand.
const std::vector<std::string> kNotIntegers = {
    "a", "x1", "1x", "+", "-", "1e5", "0x10", std::string("\0", 1), std::string("1\0", 2),
    "--1", "+-1", "1.5", "1,5", "\xff", "\xd9\xa3" /* an Arabic-Indic digit */, "5-",
};

const std::vector<std::string> kOutOfRange = {
    "2147483648", "-2147483649", "4294967296", "4294967297", "-4294967296",
    "99999999999999999999", "00000000002147483648", "+2147483648", "18446744073709551617",
};

void expect_refused_everywhere(const std::string& program, const std::vector<std::string>& tokens,
                               const std::string& problem) {
  for (const std::string& token : tokens) {
    for (std::size_t field = 0; field < kTypical.size(); ++field) {
      std::vector<std::string> numbers = kTypical;
      numbers[field] = token;
      const Laid laid = lay_out(numbers);
      expect_case(fails(program, laid.text,
                        "number " + std::to_string(field + 1) + " (" + field_name(field) + ") at byte " +
                            std::to_string(laid.offsets[field]) + " " + problem));
    }
  }
}

TEST_P(Hostile, TokensThatAreNotDecimalIntegersAreRefusedInEveryField) {
  expect_refused_everywhere(program(), kNotIntegers, "is not a decimal integer");
}

TEST_P(Hostile, NumbersOutsideThe32BitRangeAreRefusedInEveryField) {
  expect_refused_everywhere(program(), kOutOfRange, "is outside the 32-bit signed range");
  // A number longer than the reader's chunk.
  expect_case(fails(program(), "3 2 2 1 2 5 2 3 1" + std::string(70000, '9'),
                    "number 9 (weight of triple 2) at byte 16 is outside the 32-bit signed range"));
}

// The extreme weights on the path 1 -> 2 -> 3, with k = 2 and k = 3.
const std::map<std::string, std::map<std::string, std::string>> kExtremeWeightAnswers = {
    {"3 2 2  1 2 2147483647  2 3 2147483647",
     {{"hopheap", "-1"},  // INF or more counts as absent
      {"hopheap-bare", "-1"},
      {"hopheap-total", "4294967294"},
      {"hopsweep", "-1"},
      {"hopsweep-bare", "-1"},
      {"gatescan-capped", "2147483647"},
      {"gatescan-fewest", "2147483647"},
      {"gatescan-allsources", "2147483647"},
      {"gatescan-shortfall", "2147483647"},
      {"gatescan-blankfill", "2147483647"},
      {"gatescan-indexorder", "2147483647"},
      {"depthcheck", "1"},
      {"subsettable", "-1"},
      {"lexorders", "2147483647"},
      {"cheapfirst", "2147483647"}}},
    {"3 2 2  1 2 -2147483648  2 3 -2147483648",
     {{"hopheap", "0"},  // the value of a walk starts at 0
      {"hopheap-bare", "0"},
      {"hopheap-total", "-4294967296"},
      {"hopsweep", "0"},
      {"hopsweep-bare", "0"},
      {"gatescan-capped", "-2147483648"},
      {"gatescan-fewest", "-2147483648"},
      {"gatescan-allsources", "-2147483648"},
      {"gatescan-shortfall", "-2147483648"},
      {"gatescan-blankfill", "-2147483648"},
      {"gatescan-indexorder", "-2147483648"},
      {"depthcheck", "1"},
      {"subsettable", "0"},
      {"lexorders", "0"},
      {"cheapfirst", "0"}}},
    {"3 2 3  1 2 -2147483648  2 3 2147483647",
     {{"hopheap", "-1"},  // k >= n: the guard, or no path of three edges
      {"hopheap-bare", "-1"},
      {"hopheap-total", "-1"},
      {"hopsweep", "-1"},
      {"hopsweep-bare", "-1"},
      {"gatescan-capped", "-2147483648"},  // the smallest weight leaving vertex 1
      {"gatescan-fewest", "-2147483648"},  // the smallest weight of all
      {"gatescan-allsources", "-1"},
      {"gatescan-shortfall", "2147483647"},  // a path of k - 1 = 2 edges
      {"gatescan-blankfill", "-1"},
      {"gatescan-indexorder", "-1"},
      {"depthcheck", "-1"},
      {"subsettable", "-1"},
      {"lexorders", "-1"},
      {"cheapfirst", "-1"}}},  // the walk ends at vertex 3
};

TEST_P(Hostile, TheLimitsOfThe32BitRangeAreWeightsLikeAnyOther) {
  for (const auto& [input, answers] : kExtremeWeightAnswers) {
    expect_case(says(program(), input, answers.at(program())));
  }
}

// "triple <t>: <end> <number> is not a vertex number from 1 to n = <n>"
std::string bad_vertex(int triple, const std::string& end, const std::string& number, int n) {
  return "triple " + std::to_string(triple) + ": " + end + " " + number +
         " is not a vertex number from 1 to n = " + std::to_string(n);
}

TEST_P(Hostile, VertexNumbersOutsideOneToN) {
  const std::string p = program();
  for (const std::string bad : {"0", "4", "-1", "2147483647", "-2147483648"}) {
    for (const bool tail : {true, false}) {
      const std::string triple = tail ? bad + " 2 1" : "1 " + bad + " 1";
      const std::string solve = "3 3 2  1 2 5  2 3 7  " + triple;       // k < n
      const std::string guarded = "3 3 3  1 2 5  2 3 7  " + triple;     // k >= n
      const std::string reason = bad_vertex(3, tail ? "tail" : "head", bad, 3);
      if (p == "lexorders") {
        // Stored under its numbers as read and never looked up.
        expect_case(says(p, solve, "7"));
        expect_case(says(p, guarded, "-1"));
      } else if (p == "hopsweep" || p == "hopsweep-bare") {
        // The guard answers before the edges are used.
        expect_case(fails(p, solve, reason));
        expect_case(says(p, guarded, "-1"));
      } else {
        // Stored per vertex while reading: refused as soon as it is read.
        expect_case(fails(p, solve, reason));
        expect_case(fails(p, guarded, reason));
      }
    }
  }
}

// Header values at the limits, one input per row; a program without an
// entry in a row would first size something from n = 2147483647 and is
// checked under an address-space cap instead (TooLargeForMemory below).
struct LimitRow {
  std::string input;
  std::map<std::string, std::string> expected;  // "=digits" answers, "!fragment" fails
};

const std::vector<std::string> kHeap = names_of({solvers::Family::heap});
const std::vector<std::string> kSweep = names_of({solvers::Family::sweep});
const std::vector<std::string> kGates = names_of({solvers::Family::threshold});
const std::vector<std::string> kExhaustive = names_of({solvers::Family::exhaustive});
// Those that read no triple for a negative m, and answer -1 for k = 2^31 - 1.
const std::vector<std::string> kDepthExhaustiveWalk =
    names_of({solvers::Family::depth, solvers::Family::exhaustive, solvers::Family::walk});

void put(std::map<std::string, std::string>& to, const std::vector<std::string>& programs, const std::string& e) {
  for (const auto& p : programs) to[p] = e;
}

std::vector<LimitRow> limit_rows() {
  std::vector<LimitRow> rows;
  auto row = [&](std::string input) -> std::map<std::string, std::string>& {
    rows.push_back({std::move(input), {}});
    return rows.back().expected;
  };
  {
    auto& e = row("2147483647 0 2147483647");
    put(e, kSweep, "=-1");
    e["lexorders"] = "=-1";
  }
  {
    auto& e = row("2147483647 -1 0");  // sized by m first
    put(e, kGates, "!" + kLength);
    put(e, kSweep, "!" + kLength);
  }
  {
    auto& e = row("2147483647 -2147483648 2147483647 x");
    put(e, kGates, "!" + kLength);
    put(e, kSweep, "!" + kLength);
    e["lexorders"] = "=-1";
  }
  {
    auto& e = row("2147483647 2147483647 2147483647  1 2 3");
    put(e, kSweep, "!number 7 (tail of triple 2) is missing");
    e["lexorders"] = "!number 7 (tail of triple 2) is missing";
  }
  {
    auto& e = row("-2147483648 0 0");
    put(e, kHeap, "!" + kLength);
    put(e, kGates, "!" + kLength);
    put(e, {"depthcheck", "subsettable", "cheapfirst"}, "!" + kLength);
    put(e, kSweep, "=-1");
    e["lexorders"] = "=-1";
  }
  {
    // Sized by n before any triple: the x is never read.
    auto& e = row("-2147483648 1 -2147483648 x");
    put(e, kHeap, "!" + kLength);
    put(e, kGates, "!" + kLength);
    put(e, {"depthcheck", "subsettable", "cheapfirst"}, "!" + kLength);
    put(e, kSweep, "!number 4 (tail of triple 1) at byte 26 is not a decimal integer");
    e["lexorders"] = "!number 4 (tail of triple 1) at byte 26 is not a decimal integer";
  }
  {
    auto& e = row("-2147483648 -2147483648 -2147483648");
    put(e, kHeap, "!" + kLength);
    put(e, kGates, "!" + kLength);
    put(e, kSweep, "!" + kLength);
    put(e, {"depthcheck", "subsettable", "cheapfirst"}, "!" + kLength);
    e["lexorders"] = "=-1";
  }
  {
    auto& e = row("3 -2147483648 2 x");  // no triple, or the length error where m sizes
    put(e, kGates, "!" + kLength);
    put(e, kSweep, "!" + kLength);
    put(e, kHeap, "=-1");
    put(e, kDepthExhaustiveWalk, "=-1");
  }
  {
    auto& e = row("3 2 2147483647  1 2 5  2 3 7");
    put(e, kHeap, "=-1");
    put(e, kSweep, "=-1");
    put(e, kDepthExhaustiveWalk, "=-1");
    put(e, {"gatescan-capped", "gatescan-fewest"}, "=5");
    put(e, {"gatescan-allsources", "gatescan-blankfill", "gatescan-shortfall", "gatescan-indexorder"}, "=-1");
  }
  {
    auto& e = row("3 2 -2147483648  1 2 5  2 3 7");
    put(e, kHeap, "!" + kLength);  // the table's k + 1 rows, after the triples
    put(e, kSweep, "=0");
    e["subsettable"] = "=-1";
    e["lexorders"] = "=0";
    put(e, {"gatescan-capped", "gatescan-fewest"}, "=-1");
    put(e, {"gatescan-allsources", "gatescan-blankfill", "gatescan-shortfall", "gatescan-indexorder"}, "=5");
    e["depthcheck"] = "=1";
    e["cheapfirst"] = "=0";
  }
  {
    auto& e = row("0 0 0");
    put(e, kHeap, "=-1");
    put(e, kSweep, "=-1");
    put(e, kGates, "=-1");
    put(e, kExhaustive, "=-1");
    e["depthcheck"] = "!n = 0";
    e["cheapfirst"] = "=0";
  }
  {
    auto& e = row("1 0 -1");
    put(e, kHeap, "!k = -1");
    put(e, kSweep, "=0");
    put(e, kGates, "=-1");
    e["subsettable"] = "=-1";
    e["lexorders"] = "=0";
    e["depthcheck"] = "=1";
    e["cheapfirst"] = "=0";
  }
  {
    auto& e = row("0 1 -1  1 1 5");  // n = 0: every vertex number is outside
    put(e, kHeap, "!" + bad_vertex(1, "tail", "1", 0));
    put(e, kGates, "!" + bad_vertex(1, "tail", "1", 0));
    put(e, {"depthcheck", "subsettable", "cheapfirst"}, "!" + bad_vertex(1, "tail", "1", 0));
    put(e, kSweep, "!n = 0");
    e["lexorders"] = "=0";
  }
  for (const std::string k : {"0", "-2147483648", "2147483647"}) {
    // No edges: no threshold to try, for any n >= 0 and any k.
    auto& e = row("5 0 " + k);
    put(e, kGates, "=-1");
  }
  return rows;
}

TEST_P(Hostile, HeaderValuesAtThe32BitLimits) {
  for (const LimitRow& r : limit_rows()) {
    const auto it = r.expected.find(program());
    if (it == r.expected.end()) continue;
    const std::string& e = it->second;
    expect_case(e[0] == '=' ? says(program(), r.input, e.substr(1)) : fails(program(), r.input, e.substr(1)));
  }
}


INSTANTIATE_TEST_SUITE_P(EveryProgram, Hostile, ::testing::ValuesIn(program_names()), param_name);

// Runs `program` with its address space capped at 1 GiB, so that storage for
// 2^31 - 1 vertices cannot be had whatever the machine has.
RunResult run_capped(const std::string& program, const std::string& input) {
  return run_process("/bin/sh", {"-c", "ulimit -v 1048576 && exec " + program_path(program)}, input);
}

TEST(HostileLimits, StorageForTheLargestNTooLargeForMemoryFailsCleanly) {
  for (const std::string& p : program_names()) {
    // The guard of hopsweep and lexorders would answer k >= n at once.
    const std::string input = "2147483647 0 0";
    SCOPED_TRACE(p);
    expect_run(run_capped(p, input), fails(p, input, "cannot allocate memory"));
  }
}

}  // namespace
}  // namespace hop::test
