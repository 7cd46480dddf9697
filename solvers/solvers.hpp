// The entry functions of the fifteen programs. Each reads one problem through
// the reader and writes one answer through the writer.
#pragma once

#include <span>
#include <string_view>

#include "hop/contract.hpp"
#include "hop/program.hpp"

namespace hop::solvers {

void hopheap(Reader& in, Writer& out);
void hopheap_bare(Reader& in, Writer& out);
void hopheap_total(Reader& in, Writer& out);
void hopsweep(Reader& in, Writer& out);
void hopsweep_bare(Reader& in, Writer& out);
void gatescan_capped(Reader& in, Writer& out);
void gatescan_fewest(Reader& in, Writer& out);
void gatescan_allsources(Reader& in, Writer& out);
void gatescan_shortfall(Reader& in, Writer& out);
void gatescan_blankfill(Reader& in, Writer& out);
void gatescan_indexorder(Reader& in, Writer& out);
void depthcheck(Reader& in, Writer& out);
void subsettable(Reader& in, Writer& out);
void lexorders(Reader& in, Writer& out);
void cheapfirst(Reader& in, Writer& out);

enum class Role { reference, variant };

struct Program {
  std::string_view name;
  Entry entry;
  Role role;
  bool line_end;
};

// All fifteen, references first.
std::span<const Program> all_programs();
const Program* find_program(std::string_view name);

}  // namespace hop::solvers
