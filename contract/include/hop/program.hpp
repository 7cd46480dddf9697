// Wires one solver's entry function to the process: standard input through
// the reader, the answer to standard output, and every failure to one line
// "<program>: <reason>" on standard error with exit status 1.
#pragma once

#include <string>

#include "hop/contract.hpp"

namespace hop {

using Entry = void (*)(Reader&, Writer&);

// Runs `entry` on `input` in memory. On success returns true and sets
// `output`; on failure returns false and sets `reason` (output stays empty).
bool run_in_memory(Entry entry, std::string_view input, std::string& output, std::string& reason);

enum class ReadMode { fast, formatted };

// The whole of a solver's main. ReadMode::formatted builds the plain
// baseline of the benchmarks.
int run_program(const char* name, Entry entry, ReadMode mode = ReadMode::fast);

}  // namespace hop
