// The answer writer: plain decimal text, the optional line end, one answer a run.
#include <gtest/gtest.h>

#include "hop/contract.hpp"

namespace hop {
namespace {

TEST(Writer, WritesPlainDecimalWithOptionalLineEnd) {
  struct Row {
    std::int64_t value;
    // Selects the 64-bit overload; otherwise the value is narrowed to 32 bits first, so rows
    // beyond that range must set it.
    bool wide;
    LineEnd line_end;
    std::string want;
  };
  const std::vector<Row> rows = {
      {7, false, LineEnd::yes, "7\n"},
      {-1, false, LineEnd::no, "-1"},
      {0, false, LineEnd::yes, "0\n"},
      {2147483647, false, LineEnd::no, "2147483647"},
      {-2147483647 - 1, false, LineEnd::no, "-2147483648"},
      {4000000000, true, LineEnd::no, "4000000000"},
      {-9000000000000000000, true, LineEnd::yes, "-9000000000000000000\n"},
  };
  for (const Row& row : rows) {
    // Each row needs its own Writer, because a second answer to the same one throws.
    Writer out;
    if (row.wide) {
      write_answer(out, row.value, row.line_end);
    } else {
      write_answer(out, static_cast<std::int32_t>(row.value), row.line_end);
    }
    EXPECT_EQ(out.text(), row.want);
  }
}

TEST(Writer, OneAnswerPerRun) {
  Writer out;
  write_answer(out, 1, LineEnd::no);
  EXPECT_THROW(write_answer(out, 2, LineEnd::no), std::logic_error);
  // The refused answer must leave no trace: the text is still "1", not "12".
  EXPECT_EQ(out.text(), "1");
}

}  // namespace
}  // namespace hop
