// Runs one program in memory on arbitrary bytes and checks that the run ends
// as the error policy demands: one decimal answer (with the program's line
// end) or a clean one-line failure with no output. Shared by the libFuzzer
// targets and by the regression replay of the default test run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "solvers/solvers.hpp"

namespace hop::fuzz {

// How one run ended: its output, or why it failed.
struct Ending {
  bool ok = false;
  std::string text;  // the output when ok, else the reason
};

// The problem as far as it parses: the header and the triples that precede
// the first malformed or missing number.
struct Peek {
  bool header_read = false;
  Header header{};
  std::vector<Edge> edges;  // to_index()'d like the reader does
  bool complete = false;    // all max(m, 0) triples parsed
};

Peek peek(std::string_view input);

// True when the header asks `program` for more memory or time than one fuzz
// iteration may take; such inputs are skipped, the program is not changed.
// The bound is one iteration's budget applied to the costs of the program's
// method (solvers/meaning.hpp).
bool too_costly(const solvers::Program& program, const Peek& p);
bool too_costly(std::string_view program, const Peek& p);  // false for unknown names

// Runs the entry the way the program's main does, but tells apart the
// exception types: anything other than a Failure, the length error with its
// stated text or an allocation failure sets `problem`, and so does an
// exception thrown after the answer was written.
Ending run(const solvers::Program& program, std::string_view input, std::string& problem);

// Checks `program` on `input`, and that every program the table of programs
// relates to it agrees with it where the relation holds. Empty when every invariant holds;
// otherwise a description of the first one broken. Skipped inputs (see
// too_costly) give the empty string too; `skipped`, if given, tells.
std::string check(const solvers::Program& program, std::string_view input, bool* skipped = nullptr,
                  std::span<const solvers::Relation> relations = solvers::relations());

// The format check alone: an answer is one decimal integer without leading
// zeros or "-0", followed by "\n" exactly when the program writes a line end;
// a failure is a non-empty single line and comes with no output.
std::string format_problem(const solvers::Program& program, const Ending& outcome);

}  // namespace hop::fuzz
