// The sentences of an audit's report.
#include "hopsuite/render/words.hpp"

#include <algorithm>

#include "hopsuite/audit/judge.hpp"
#include "hopsuite/core/format.hpp"
#include "hopsuite/core/text.hpp"

namespace hopsuite::render {

namespace {

using audit::Against;
using audit::Cell;
using audit::Exemption;

// Turns an exemption into a reason that note_text can print alone or join to a failure. The
// numbers and conditions come from the test's facts and the run's limits, so the same exemption
// reads differently for each program and test.
std::string exemption_text(Exemption e, std::string_view program, const audit::TestRecord& t,
                           const ReferenceLimits& limits) {
  switch (e) {
    case Exemption::too_large:
      return "skipped: n = " + std::to_string(t.facts().n) + " > " + std::to_string(size_limit(program, limits));
    case Exemption::no_relation: return "not held: no relation to " + std::string(kReference);
    case Exemption::condition_unmet: return "not held: " + std::string(unmet_condition(program, t.facts()));
    case Exemption::no_reference_answer: return "no reference answer";
    case Exemption::none: break;
  }
  // Reached by `none` and by a value outside the enumeration. The switch has no default, so a
  // compiler that warns about unhandled enumerators points here when Exemption grows.
  return "";
}

// Words how an output compared with the reference. note_text asks for it only when the run gave an
// answer; a run that failed is worded by no_answer instead.
std::string against_text(Against a) {
  switch (a) {
    case Against::same: return "same";
    case Against::differs: return "differs";
    case Against::same_value_no_line_end: return "same value, no line end";
    case Against::same_value_other_whitespace: return "same value, other whitespace";
    case Against::none: break;
  }
  return "";
}

// The cell has already been settled as agreeing, so this only says what was agreed on. For an
// existence program, exactly "-1\n", line end included, reads as no walk, and every other output
// as a walk.
std::string agrees_text(std::string_view program, const Outcome& o) {
  if (!answers_existence(program)) return "agrees";
  return o.out == "-1\n" ? "agrees (-1: no walk)" : "agrees (1: a walk exists)";
}

// Joins test names with spaces and stops after ten, so one bad program cannot flood a table row.
// Twelve tests give the first ten and then " and 2 more"; an empty list gives "".
std::string tests_named(const std::vector<std::string>& tests) {
  constexpr std::size_t kShown = 10;
  std::string s;
  for (std::size_t j = 0; j < tests.size() && j < kShown; ++j) s += (j ? " " : "") + tests[j];
  if (tests.size() > kShown) s += " and " + std::to_string(tests.size() - kShown) + " more";
  return s;
}

}  // namespace

std::string_view answer_status_name(audit::AnswerStatus s) {
  switch (s) {
    case audit::AnswerStatus::right: return "right";
    case audit::AnswerStatus::untidy: return "untidy";
    case audit::AnswerStatus::wrong: return "wrong";
    case audit::AnswerStatus::missing: return "missing";
    case audit::AnswerStatus::unchecked: return "unchecked";
    case audit::AnswerStatus::none: return "none";
  }
  return "unchecked";
}

std::string_view cell_name(audit::Cell c) {
  switch (c) {
    case audit::Cell::reference: return "reference";
    case audit::Cell::agrees: return "agrees";
    case audit::Cell::disagrees: return "disagrees";
    case audit::Cell::not_held: return "not held";
    case audit::Cell::limits: return "limits";
    case audit::Cell::kills: return "kills";
    case audit::Cell::same: return "same";
    case audit::Cell::inseparable: return "inseparable";
    case audit::Cell::invalid: return "invalid";
    case audit::Cell::crash: return "crash";
  }
  // A value outside the enumeration is named as the cell that claims no agreement and no kill.
  // These names go into the JSON document, so rewording one changes what its readers see.
  return "invalid";
}

std::string_view fault_name(audit::Fault f) {
  switch (f) {
    case audit::Fault::none: return "";
    case audit::Fault::wrong_answer: return "wrong answer";
    case audit::Fault::own_failure: return "own failure";
    case audit::Fault::time_limit: return "time limit";
    case audit::Fault::memory_limit: return "memory limit";
    case audit::Fault::output_limit: return "output limit";
    case audit::Fault::crash: return "crash";
  }
  return "";
}

// Expects an outcome that holds no answer. The order counts: a plain failure is taken first, then
// whatever out_of_limits accepts, and the kinds left over are introduced by their own outcome
// name.
std::string no_answer(const Outcome& o) {
  if (o.kind == OutcomeKind::failure) return "failed: " + o.reason;
  if (out_of_limits(o)) return "could not answer within the limits (" + o.reason + ")";
  return std::string(outcome_name(o.kind)) + ": " + o.reason;
}

// `program` indexes both the record's runs and all_programs(), so the two must keep the same
// order. The cell picks the branch; within it, whether the run started and whether it gave an
// answer pick the words.
std::string note_text(const audit::Report& report, const audit::TestRecord& t, std::size_t program) {
  const audit::Run& r = t.runs[program];
  const std::string_view name = hop::solvers::all_programs()[program].name;
  // Worked out ahead of the switch because several cells share it. It is used only where the run
  // never started; a run that did start but was not held takes its reason from r.exemption below.
  const std::string skipped = exemption_text(audit::why_skipped(r), name, t, report.settings.reference_limits);
  switch (r.cell) {
    case Cell::invalid:
      // Three cases on an invalid input: never run, so the reason it was skipped; run and
      // answered, so a dash, as no comparison is reported; run without an answer, so how it ended.
      return !r.started ? skipped : r.outcome.ok() ? "-" : no_answer(r.outcome);
    case Cell::reference: return "reference";
    case Cell::limits:
    case Cell::crash: return no_answer(r.outcome);
    case Cell::agrees: return agrees_text(name, r.outcome);
    case Cell::disagrees:
      // Tested before ok(), because the reference has no other program to differ from: its text
      // always tells how its own run ended.
      if (program == reference_index()) return "REFERENCE FAILED: " + no_answer(r.outcome);
      return r.outcome.ok() ? "DISAGREES" : "DISAGREES: " + no_answer(r.outcome);
    case Cell::not_held: {
      if (!r.started) return skipped;
      const std::string why = exemption_text(r.exemption, name, t, report.settings.reference_limits);
      if (r.outcome.ok()) return why;
      // A variant without a reference answer says only why it gave none.
      if (hop::solvers::all_programs()[program].role == Role::variant) return no_answer(r.outcome);
      // The program was not held and gave no answer either, so both facts are kept, joined as "not
      // held: ...; crash: ...".
      return why + "; " + no_answer(r.outcome);
    }
    // The three cells share their words because the cell's name already says whether the test
    // kills. The note adds how the outputs compared, or why there was no output to compare.
    case Cell::kills:
    case Cell::same:
    case Cell::inseparable:
      if (!r.started) return skipped;
      return r.outcome.ok() ? against_text(r.against) : no_answer(r.outcome);
  }
  return "";
}

std::string_view verdict_name(audit::Verdict v) {
  switch (v) {
    case audit::Verdict::agrees: return "agrees";
    case audit::Verdict::disagrees: return "disagrees";
    case audit::Verdict::limits: return "limits";
    case audit::Verdict::killed: return "killed";
    case audit::Verdict::survives: return "survives";
    case audit::Verdict::inseparable: return "inseparable";
  }
  return "agrees";
}

// Works in two stages. Any verdict but `agrees` returns from the first switch; `agrees` falls
// through to the second, which says how far the program was held. v.tests changes meaning with the
// branch: tests that disagreed, ran out of limits, killed, or were not held.
std::string verdict_text(const audit::ProgramVerdict& v) {
  using audit::Held;
  using audit::Verdict;
  switch (v.verdict) {
    case Verdict::disagrees: return "DISAGREES on " + tests_named(v.tests);
    case Verdict::limits: return "could not answer within the limits on " + tests_named(v.tests);
    case Verdict::killed: return "killed by " + tests_named(v.tests);
    case Verdict::survives: return "survives every test";
    case Verdict::inseparable: {
      // kinship_of may give null, so the name of the twin has a general wording to fall back on.
      const Kinship* kin = kinship_of(v.name);
      return "inseparable from " + std::string(kin ? kin->twin : "its twin") +
             " under token comparison (only the line end differs)";
    }
    case Verdict::agrees: break;
  }
  switch (v.held) {
    case Held::reference: return "the reference answer";
    case Held::every_test: return "agrees on every test";
    case Held::some_tests: return "agrees; not held on " + tests_named(v.tests);
    case Held::no_test: return "not held to any test";
    case Held::no_valid_test: return "no valid test";
  }
  return "";
}

std::string_view judged_name(audit::Judged j) {
  switch (j) {
    case audit::Judged::none: return "";
    case audit::Judged::accepted: return "AC";
    case audit::Judged::wrong_answer: return "WA";
    case audit::Judged::run_time_error: return "RTE";
    case audit::Judged::time_limit: return "TLE";
    case audit::Judged::memory_limit: return "MLE";
    case audit::Judged::output_limit: return "OLE";
    case audit::Judged::judge_error: return "JE";
  }
  return "";
}

// A ladder from best to worst: met with nothing more to show, met thanks to certain tests, missed
// on a test that can be named, and missed because a required verdict never appeared. Each step
// relies on the earlier ones having returned.
std::string solution_text(const audit::SolutionVerdict& v) {
  const std::string& expected = v.expected.name;
  if (v.met && v.needed_by.empty()) return "as expected (" + expected + ")";
  if (v.met) {
    return "as expected (" + expected + "), " + solutions::verdicts_text(v.needed_seen, " or ") + " on " +
           tests_named(v.needed_by);
  }
  if (!v.shown_by.empty()) {
    // When no rule is recorded as broken, the verdict seen on this test was one that no rule
    // allows, so that is said in place of a rule.
    const std::string rule = v.broken ? solutions::rule_text(*v.broken, false) : "permitted by nothing";
    return "MISSED " + expected + ": " + std::string(judged_name(v.seen)) + " on " + v.shown_by + " (" + rule +
           ")";
  }
  if (!v.broken) return "MISSED " + expected;
  // No single test shows this miss, since the trouble is an absence: the rule's required verdicts
  // never turned up. The tests are named only when the rule limits itself to some.
  return "MISSED " + expected + ": never " + solutions::verdicts_text(v.broken->required, " or ") +
         (v.broken->tests.empty() ? "" : " on " + v.broken->tests);
}

std::string short_message(const std::string& message) {
  constexpr std::size_t kShown = 60;
  // The first line that says something: a checker's last words are often a blank line.
  std::string_view line;
  // Walks the message line by line. With "\n  wrong\n" the first piece is empty and is passed
  // over, and the second, from 1 to 8, is trimmed to "wrong" and ends the loop. A message of blank
  // lines leaves `line` empty.
  for (std::size_t at = 0; at < message.size();) {
    const std::size_t end = std::min(message.find('\n', at), message.size());
    // The view is made before substr on purpose: substr on the string itself would return a
    // temporary, and `line` would then point at freed memory. As it is, both views look into
    // `message`, which outlives them.
    std::string_view piece = std::string_view(message).substr(at, end - at);
    while (!piece.empty() && is_space(piece.back())) piece.remove_suffix(1);
    while (!piece.empty() && is_space(piece.front())) piece.remove_prefix(1);
    // When no newline is left, find gives npos and min turns it into the size, so this steps past
    // the end and stops the loop.
    at = end + 1;
    if (!piece.empty()) {
      line = piece;
      break;
    }
  }
  // Accepts bytes from space to '~'. Bytes of 0x80 and up fail whether char is signed (negative,
  // below space) or unsigned (above 0x7f), so UTF-8 text goes to escaped(). An empty line counts
  // as plain and comes back as "".
  const bool plain = std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c < 0x7f; });
  if (!plain) return escaped(line, kShown);
  // Sixty bytes are shown whole; 61 become the first 57 and "...", sixty again. Cutting by bytes
  // cannot split a character, as only ASCII gets here.
  return line.size() <= kShown ? std::string(line) : std::string(line.substr(0, kShown - 3)) + "...";
}

std::string checker_word(const audit::Run& run) {
  // Not a limit's verdict: the checker's word explains only its own.
  const bool its_verdict = audit::checker_gave_verdict(run) &&
                           (run.judged == audit::Judged::wrong_answer || run.judged == audit::Judged::judge_error);
  // run.checker is read only after checker_gave_verdict has held, so that test must stay first.
  return its_verdict ? run.checker->message : std::string();
}

// Adds the checker's message to the shorter form above. `s` must be a valid index, or at() throws;
// it also selects the solution's run within each test record.
std::string solution_text(const audit::Report& report, std::size_t s) {
  const audit::SolutionVerdict& v = report.solutions.at(s);
  std::string text = solution_text(v);
  // Only a miss pinned to a named test has a run whose checker message can be looked up.
  if (v.met || v.shown_by.empty()) return text;
  for (const audit::TestRecord& t : report.tests) {
    // Finds the test by name, passing over records that hold no run for this solution. The first
    // match ends the search, whether or not the checker had anything to say.
    if (t.files.name != v.shown_by || s >= t.solution_runs.size()) continue;
    if (const std::string word = checker_word(t.solution_runs[s]); !word.empty()) {
      text += " (checker: " + short_message(word) + ")";
    }
    break;
  }
  return text;
}

std::string_view hole_kind_name(audit::HoleKind k) {
  switch (k) {
    case audit::HoleKind::accepts_invalid_probe: return "accepts-invalid-probe";
    case audit::HoleKind::rejects_valid_probe: return "rejects-valid-probe";
    case audit::HoleKind::accepts_invalid_test: return "accepts-invalid-test";
    case audit::HoleKind::rejects_valid_test: return "rejects-valid-test";
    case audit::HoleKind::accepts_invalid_case: return "accepts-invalid-case";
    case audit::HoleKind::accepts_wrong_output: return "accepts-wrong-output";
    case audit::HoleKind::rejects_right_output: return "rejects-right-output";
    case audit::HoleKind::fails: return "fails";
  }
  return "fails";
}

// Coarser than hole_kind_name: probe, test and case share one sentence, because hole_place_text
// tells them apart.
std::string hole_kind_text(audit::HoleKind k) {
  using audit::HoleKind;
  switch (k) {
    case HoleKind::accepts_invalid_probe:
    case HoleKind::accepts_invalid_test:
    case HoleKind::accepts_invalid_case: return "accepts an invalid input";
    case HoleKind::rejects_valid_probe:
    case HoleKind::rejects_valid_test: return "rejects a valid input";
    case HoleKind::accepts_wrong_output: return "accepts a wrong output";
    case HoleKind::rejects_right_output: return "rejects a right output";
    case HoleKind::fails: break;
  }
  return "fails";
}

namespace {

// An empty `where` has a meaning for a probe, namely the tests outside any group, so it still gets
// words. For a test or case it means there is nothing to name, and the text is empty.
std::string hole_place_text(const audit::Hole& h) {
  using audit::HoleKind;
  switch (h.kind) {
    case HoleKind::accepts_invalid_probe:
    case HoleKind::rejects_valid_probe:
      return h.where.empty() ? "probe for the tests outside any group" : "probe for group " + h.where;
    case HoleKind::accepts_invalid_case: return h.where.empty() ? "" : "case " + h.where;
    case HoleKind::accepts_invalid_test:
    case HoleKind::rejects_valid_test:
    case HoleKind::accepts_wrong_output:
    case HoleKind::rejects_right_output: return h.where.empty() ? "" : "test " + h.where;
    case HoleKind::fails: break;
  }
  return h.where;
}

}  // namespace

// Appends up to five further places. A hole at test 03 with seven others reads "test 03; also",
// five names, "and 2 more"; without a place of its own the text starts at "also".
std::string hole_where_text(const audit::Hole& h) {
  std::string s = hole_place_text(h);
  if (h.also.empty()) return s;
  constexpr std::size_t kMostNamed = 5;
  std::string also;
  for (std::size_t i = 0; i < h.also.size() && i < kMostNamed; ++i) also += (i ? " " : "") + h.also[i];
  if (h.also.size() > kMostNamed) also += " and " + std::to_string(h.also.size() - kMostNamed) + " more";
  return s + (s.empty() ? "" : "; ") + "also " + also;
}

std::string program_counts_text(const audit::ProgramReport& p) {
  const bool validator = p.program.kind == package::ProgramKind::input_validator;
  std::vector<std::string> parts;
  const auto count = [](std::size_t n, const char* one, const char* many) {
    return plural(static_cast<std::int64_t>(n), one, many);
  };
  // Adds a part only when something was given, so "0 of 0" is never printed and an empty list
  // means the program saw nothing. The noun follows the number given, not the number done.
  const auto part = [&](const char* verb, std::size_t done, std::size_t given, const char* one, const char* many) {
    if (given > 0) parts.push_back(std::string(verb) + " " + std::to_string(done) + " of " + count(given, one, many));
  };
  if (validator) {
    part("accepts", p.tests_accepted, p.tests, "test", "tests");
    part("rejects", p.invalid_rejected, p.invalid_given, "invalid input", "invalid inputs");
    part("accepts", p.valid_accepted, p.valid_given, "valid input at the bounds", "valid inputs at the bounds");
  } else {
    part("accepts", p.right_accepted, p.right_given, "right output", "right outputs");
    part("rejects", p.wrong_rejected, p.wrong_given, "wrong output", "wrong outputs");
    // Answers of the solutions have no accepted share here, since the checker's verdict on them is
    // no measure of the checker itself; only their total is reported.
    if (p.judged > 0) parts.push_back("judged " + count(p.judged, "answer", "answers") + " of your solutions");
  }
  if (parts.empty()) return validator ? "given no input" : "given no output";
  std::string s;
  for (const std::string& x : parts) s += (s.empty() ? "" : "; ") + x;
  return s;
}

std::string holes_text(const audit::Report& report) {
  std::size_t holes = 0;
  // Counts holes, not places: one that lists further places in `also` still counts once.
  for (const audit::ProgramReport& p : report.package_programs) holes += p.holes.size();
  if (holes == 0) return "";
  return plural(static_cast<std::int64_t>(holes), "hole", "holes") + " in the package's validators and checker";
}

std::string checker_judges_text(const audit::Report& report) {
  if (!report.checker_judges) return "";
  return "your solutions' answers are judged by the package's checker; the fifteen programs' kills by hopsuite's own "
         "comparison (" + compare_name(report.settings.compare) + ")";
}

std::string_view time_from_name(audit::TimeFrom f) {
  switch (f) {
    case audit::TimeFrom::none: return "";
    case audit::TimeFrom::option: return "--time-limit";
    case audit::TimeFrom::problem_yaml: return "problem.yaml";
    case audit::TimeFrom::problem_xml: return "problem.xml";
    case audit::TimeFrom::inferred: return "inferred: the slowest lower-bounding run x ac_to_time_limit";
    case audit::TimeFrom::legacy_multiplier: return "legacy: the slowest accepted run x time_multiplier";
  }
  return "";
}

// The lines run from the limit itself, to where runs are stopped, to what was measured, and last
// to the warnings. With or without a limit, the first line says which.
std::vector<std::string> time_limit_lines(const audit::TimeLimit& t) {
  std::vector<std::string> lines;
  const auto s = [](double seconds) { return seconds_text(seconds); };
  if (t.seconds) {
    lines.push_back("time limit " + s(*t.seconds) + " CPU (" + std::string(time_from_name(t.from)) + "); margins: accepted runs x " +
                    fixed(t.ac_to_time_limit, 1) + " must fit it, time_limit_exceeded solutions must exceed it x " +
                    fixed(t.time_limit_to_tle, 1));
  } else {
    lines.push_back("no time limit (--time-limit, or the package's): no TLE by CPU time");
  }
  if (t.solution_memory_mib > 0) {
    lines.push_back("solutions run under " + std::to_string(t.solution_memory_mib) +
                    " MiB, the package's memory limit (--memory sets another)");
  }
  if (!t.isolation.empty()) {
    // The stop times arrive ready in `t`; the text only spells out their formula, so the two must
    // be changed together. For a 2 s limit and a factor of 1.5 it reads as 3 s CPU and 2 x 1.5 x 2
    // + 1 = 7 s wall, unless --timeout is lower.
    lines.push_back(t.solution_cpu_seconds > 0
                        ? "a solution's run stops past " + s(t.solution_cpu_seconds) + " CPU (the limit x " +
                              fixed(t.time_limit_to_tle, 1) + ") or at " + s(t.solution_wall_seconds) +
                              " wall (the limit x " + fixed(t.time_limit_to_tle, 1) + " x 2 + 1 s, at most --timeout): TLE"
                        : "a solution's run stops at " + s(t.solution_wall_seconds) + " wall (--timeout): TLE");
  }
  // With no slowest accepted run, everything below is left out, the warnings and the count of
  // repeated timings included.
  if (t.slowest.empty()) return lines;
  lines.push_back("slowest accepted run: " + t.slowest + " on " + t.slowest_test + ", " + seconds_fixed(t.slowest_seconds) +
                  " CPU" + (t.stand_ins ? " (no accepted solution of yours: hopheap and hopsweep stand in)" : ""));
  // By the formula in the sentence, a slowest run of 0.7 s with a factor of 2 and a resolution of
  // 1 s gives 1.4 s, rounded up to 2 s.
  if (t.suggested) {
    lines.push_back("suggested limit: " + s(*t.suggested) + " (the slowest accepted run x " +
                    fixed(t.ac_to_time_limit, 1) + ", rounded up to " + s(t.resolution) + ")");
  }
  if (!t.margin_ok) {
    lines.push_back("WARNING: the slowest accepted run x " + fixed(t.ac_to_time_limit, 1) + " = " +
                    s(audit::ac_margin_seconds(t)) + " exceeds the time limit");
  }
  for (const std::string& name : t.not_clearly_slow) {
    lines.push_back("WARNING: " + name + " (time_limit_exceeded) never exceeds the limit x " +
                    fixed(t.time_limit_to_tle, 1) + " = " + s(audit::tle_margin_seconds(t)));
  }
  for (const std::string& name : t.sensitive) {
    // Reads the limit directly, so names may stand in `sensitive` only when a limit is set. Such a
    // solution fails at the limit but passes at the wider margin, so its verdict hangs on the
    // exact value.
    lines.push_back("WARNING: " + name + " is sensitive to the time limit: TLE at " + s(*t.seconds) +
                    ", not at " + s(audit::tle_margin_seconds(t)));
  }
  if (t.retimed) {
    lines.push_back(plural(static_cast<std::int64_t>(t.retimed), "run", "runs") +
                    " near the limit timed again alone, three times each; the median counts");
  }
  return lines;
}

std::vector<std::string> problem_lines(const audit::TestRecord& t) {
  std::vector<std::string> lines;
  for (const input::Violation& v : t.problems) {
    lines.push_back(std::to_string(v.at.line) + ":" + std::to_string(v.at.column) + ": " + v.message);
  }
  if (t.more_problems > 0) {
    // "more" is part of the noun handed to plural, so the number lands before it: "... and 3 more
    // problems".
    lines.push_back("... and " + plural(static_cast<std::int64_t>(t.more_problems), "more problem", "more problems"));
  }
  return lines;
}

}  // namespace hopsuite::render
