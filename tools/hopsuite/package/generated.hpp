// The tests a standard Polygon export leaves out, made as the package says:
// each generated input by its generator from files/ (compiled with the
// package's resources), each missing answer by the main solution, checked
// against hopheap. Both run as setters' programs (sandboxed, with limits).
#pragma once

#include <string>

#include "hopsuite/package/package.hpp"

namespace hopsuite::package {

// Makes every test of folder.to_make and puts it among
// folder.tests in the testset's order. Made files live in `cache_dir`
// (created as needed), never in the package: an input under the SHA-256 of
// its generator's source, the resources and the cmd, made once and run
// twice then (different bytes: "not deterministic"); an answer under the
// SHA-256 of the main solution's source and the input. A test that cannot
// be made, and an answer of the main solution that differs from hopheap's,
// is a fault of the package in folder.errors, naming the test; the test is
// then left out (kept, with the main solution's answer, when it differs).
// Throws Trouble when the cache cannot be written.
void make_tests(Package& folder, const std::string& cache_dir);

// $XDG_CACHE_HOME/hopsuite/generated, or $HOME/.cache/hopsuite/generated.
std::string default_generated_dir();

}  // namespace hopsuite::package
