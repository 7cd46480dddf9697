// The reader and the vertex check: what it accepts, what it refuses and
// where, and that it never reads past the last number it needs.
#include <gtest/gtest.h>

#include <vector>

#include "hop/contract.hpp"

namespace hop {
namespace {

// Asks the Reader for exactly `count` numbers and no more, so the tests can tell what is read from
// what merely follows. Every number is requested under the name "x", which is why the expected
// messages say "(x)". A Failure from `next` passes straight to the caller and the numbers gathered
// so far are dropped.
std::vector<std::int32_t> read_numbers(std::string_view text, int count) {
  Reader in(text);
  std::vector<std::int32_t> got;
  for (int i = 0; i < count; ++i) got.push_back(in.next("x"));
  return got;
}

// Turns the outcome into text: the message of the Failure, or "no error" when all `count` reads
// succeed. No expected fragment occurs in "no error", so a row that is wrongly accepted still
// fails its comparison.
std::string read_error(std::string_view text, int count) {
  try {
    read_numbers(text, count);
  } catch (const Failure& f) {
    return f.what();
  }
  return "no error";
}

TEST(Reader, AcceptsWhatFormattedExtractionAccepts) {
  struct Row {
    std::string text;
    std::vector<std::int32_t> want;
  };
  const std::vector<Row> rows = {
      {"1 2 3", {1, 2, 3}},
      {"  \t\n\v\f\r7\r\n-8\n\n+9 ", {7, -8, 9}},
      {"0007 -0 +0 -000", {7, 0, 0, 0}},
      {"2147483647 -2147483648", {2147483647, -2147483647 - 1}},
      {"-2147483648 2147483647 1", {-2147483647 - 1, 2147483647}},
      {"+2147483647 -0000000000002147483648", {2147483647, -2147483647 - 1}},
      {"000000000000000000000000000000012", {12}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // The number of reads comes from `want`, not from the text: "-2147483648 2147483647 1" expects
    // two values, so the final 1 is never asked for and only keeps the second number away from the
    // end of the input.
    EXPECT_EQ(read_numbers(row.text, static_cast<int>(row.want.size())), row.want);
  }
}

TEST(Reader, NeverLooksPastTheLastNumberItNeeds) {
  // The tail would raise a Failure if a third number were requested; two reads must succeed
  // regardless.
  EXPECT_EQ(read_numbers("4 5 junk 1e5 \x01", 2), (std::vector<std::int32_t>{4, 5}));
  // The explicit length 3 keeps the NUL byte in the view; built from the bare literal, the view
  // would end before it.
  EXPECT_EQ(read_numbers(std::string_view("4 \0", 3), 1), (std::vector<std::int32_t>{4}));
}

TEST(Reader, MalformedInputNamesTheTokenAndItsPosition) {
  struct Row {
    std::string text;
    // Number of reads to attempt; the faulty or missing number must be among them, or no error is
    // seen.
    int count;
    std::string fragment;
  };
  // Numbers count from 1 but bytes from 0, and the offset is where the token starts, not where its
  // bad character sits: in "1 12x" the x is at byte 4, yet the report says byte 2. Strings holding
  // a NUL are given explicit lengths for the same reason as above.
  const std::vector<Row> rows = {
      {"", 1, "input ends early: number 1 (x) is missing"},
      {"1 2", 3, "input ends early: number 3 (x) is missing"},
      {"1 2 \n\t ", 3, "number 3 (x) is missing"},
      {"1 x", 2, "number 2 (x) at byte 2 is not a decimal integer"},
      {"1 12x 3", 2, "number 2 (x) at byte 2 is not a decimal integer"},
      {"1 12x", 2, "at byte 2 is not a decimal integer"},
      {"-", 1, "at byte 0 is not a decimal integer"},
      {"+ 1", 1, "at byte 0 is not a decimal integer"},
      {"--1", 1, "is not a decimal integer"},
      {"+-1", 1, "is not a decimal integer"},
      {"1e5", 1, "is not a decimal integer"},
      {"0x10", 1, "is not a decimal integer"},
      {"1.0", 1, "is not a decimal integer"},
      {std::string("1\0", 2), 1, "is not a decimal integer"},
      {std::string("\0", 1), 1, "at byte 0 is not a decimal integer"},
      // In the middle of the input, where ordinary tokens take the fast path:
      // the characters either side of the digits, alone, before and after
      // digits, and past the first eight digits.
      {"1 5: 2", 3, "number 2 (x) at byte 2 is not a decimal integer"},
      {"1 : 2", 3, "number 2 (x) at byte 2 is not a decimal integer"},
      {"1 /5 2", 3, "number 2 (x) at byte 2 is not a decimal integer"},
      {"1 5/ 2", 3, "number 2 (x) at byte 2 is not a decimal integer"},
      {"1 / 2", 3, "number 2 (x) at byte 2 is not a decimal integer"},
      {"1 -:5 2", 3, "number 2 (x) at byte 2 is not a decimal integer"},
      {"1 1234567: 2", 3, "number 2 (x) at byte 2 is not a decimal integer"},
      {"1 12345678: 2", 3, "number 2 (x) at byte 2 is not a decimal integer"},
      {"1 12345678/ 2", 3, "number 2 (x) at byte 2 is not a decimal integer"},
      {"1 5? 2", 3, "number 2 (x) at byte 2 is not a decimal integer"},
      {"3 2 2\n1 2 5:\n2 3 7\n", 9, "number 6 (x) at byte 10 is not a decimal integer"},
      // At the end of the input, then followed by more: the careful path and the fast one.
      {"  2147483648", 1, "number 1 (x) at byte 2 is outside the 32-bit signed range"},
      {"2147483648 1", 1, "number 1 (x) at byte 0 is outside the 32-bit signed range"},
      {"-2147483649", 1, "is outside the 32-bit signed range"},
      {"-2147483649 1", 1, "number 1 (x) at byte 0 is outside the 32-bit signed range"},
      {"4294967296 1", 1, "is outside the 32-bit signed range"},
      {"99999999999999999999999999999", 1, "is outside the 32-bit signed range"},
      {"-99999999999999999999999999999", 1, "is outside the 32-bit signed range"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // A substring search lets a row pin down only the part of the message it is about.
    EXPECT_NE(read_error(row.text, row.count).find(row.fragment), std::string::npos)
        << read_error(row.text, row.count);
  }
}

TEST(Reader, HeaderAndTriplesAreNamedInErrors) {
  Reader in(std::string_view("3 1 2\n1 2 x"));
  // The header has to be taken first, because `read_edges` continues on the same Reader. Numbering
  // and offsets run on across the two calls: after three header values, the x is the third number
  // of triple 1, hence number 6, at byte 10.
  const Header header = read_header(in);
  EXPECT_EQ(header.n, 3);
  EXPECT_EQ(header.m, 1);
  EXPECT_EQ(header.k, 2);
  try {
    read_edges(in, header, [](const Edge&, std::int32_t) {});
    FAIL() << "no error";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "number 6 (weight of triple 1) at byte 10 is not a decimal integer");
  }
  // With only two values present, the missing third must be reported under its header name, k.
  Reader short_header(std::string_view("3 1"));
  try {
    read_header(short_header);
    FAIL() << "no error";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "input ends early: number 3 (k) is missing");
  }
}

TEST(Reader, EdgesAreZeroBasedInInputOrderWithoutOverflow) {
  // The header asks for three triples, so the closing "9 9" stays unread. The extreme tail and the
  // tail 0 check that reading shifts to zero-based without judging the range.
  Reader in(std::string_view("2 3 1  1 2 5  -2147483648 2147483647 -7  0 1 2147483647 9 9"));
  const Header header = read_header(in);
  std::vector<std::pair<std::int32_t, Edge>> got;
  read_edges(in, header, [&](const Edge& e, std::int32_t i) { got.push_back({i, e}); });
  // ASSERT rather than EXPECT, since the indexing below would run out of bounds on a shorter list.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].first, 0);
  EXPECT_EQ(got[0].second.from, 0);
  EXPECT_EQ(got[0].second.to, 1);
  EXPECT_EQ(got[0].second.weight, 5);
  // -2147483648 - 1 wraps to a value that is never a valid index, and back.
  EXPECT_FALSE(is_vertex(got[1].second.from, 2147483647));
  // Converting back restores the number as typed, so an error message can quote it.
  EXPECT_EQ(to_number(got[1].second.from), -2147483647 - 1);
  EXPECT_EQ(got[1].second.to, 2147483646);
  EXPECT_EQ(got[1].second.weight, -7);
  EXPECT_EQ(got[2].second.from, -1);
  EXPECT_EQ(got[2].first, 2);
}

TEST(Reader, NegativeEdgeCountReadsNoTriple) {
  // The x would be malformed as a tail, so even one attempted triple would throw.
  Reader in(std::string_view("2 -1 1 x"));
  const Header header = read_header(in);
  int calls = 0;
  read_edges(in, header, [&](const Edge&, std::int32_t) { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST(Reader, VertexCheckNamesTheTriple) {
  try {
    // Arguments are zero-based, the message one-based: index 3 becomes triple 4 and head 5 becomes
    // 6, one past n = 5.
    check_vertices(Edge{0, 5, 1}, 3, 5);
    FAIL() << "no error";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "triple 4: head 6 is not a vertex number from 1 to n = 5");
  }
  // Head 4 is vertex 5, the highest one allowed when n = 5.
  EXPECT_NO_THROW(check_vertices(Edge{0, 4, 1}, 0, 5));
  EXPECT_THROW(check_vertices(Edge{-1, 0, 1}, 0, 5), Failure);
}

TEST(Reader, SizesFromNegativeHeaderValuesGiveTheLengthError) {
  try {
    size_from(-1);
    FAIL() << "no error";
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "cannot create std::vector larger than max_size()");
  }
  // Zero is a valid size; only the negative value above is refused.
  EXPECT_EQ(size_from(0), 0u);
}

}  // namespace
}  // namespace hop
