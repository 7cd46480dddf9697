// The problem contract shared by every solver, in one include: the problem's
// constants and types, the reader and the writer.
#pragma once

#include "hop/problem.hpp"
#include "hop/reader.hpp"
#include "hop/writer.hpp"
