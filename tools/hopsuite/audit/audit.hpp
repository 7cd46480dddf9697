// The audit engine behind hopsuite audit and hopsuite run, one room per job:
// model (the report), naming and tests (what the tests of a folder are),
// schedule (running every program on every test), judge (what the outcomes
// mean) and fix (tests that kill the survivors). Nothing here prints; the
// renderers in render/ turn a Report into words.
#pragma once

#include "hopsuite/audit/judge.hpp"
#include "hopsuite/audit/model.hpp"
#include "hopsuite/package/naming.hpp"
#include "hopsuite/audit/schedule.hpp"
#include "hopsuite/package/discover.hpp"
