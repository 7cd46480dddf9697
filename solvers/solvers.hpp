// The entry functions of the programs and the table that names them
// (programs.def). Each entry reads one problem through the reader and writes
// one answer through the writer.
#pragma once

#include "hop/contract.hpp"
#include "hop/program.hpp"
#include "solvers/programs.hpp"
