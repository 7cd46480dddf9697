// Times every program end to end on the large inputs, two families of them,
// as a multiple of the parse floor (a program that only reads the same bytes
// and sums the integers), in paired runs, and compares peak memory with the
// containers each method is described with.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "solvers/heap/search.hpp"
#include "hop/reader.hpp"
#include "solvers/meaning.hpp"
#include "solvers/solvers.hpp"

namespace {

// ---------------------------------------------------------------------------
// Per-program plan, from the table of programs. Each row gives the input a
// program runs on, the method whose described containers it is held to,
// whether it has a heap frontier (measured apart), and its target as a
// multiple of the floor (0: none).

struct Shape {
  double n = 0, m = 0, k = 0, distinct_weights = 0, distinct_pairs = 0;
};

enum class Frontier { none, bottleneck, total };

struct PlanRow {
  std::string program;
  std::string input;
  hop::solvers::Method method;  // decides the described bytes: no growth slack, 24 bytes per list header
  Frontier frontier;
  double target;  // time over the floor's
};

// The containers each method is described with, from its traits.
double described_of(hop::solvers::Method method, const Shape& s) {
  return hop::solvers::traits(method).bytes({s.n, s.m, s.k, s.distinct_weights, s.distinct_pairs});
}

// Time over the floor's that each method aims at (0: none). The probes
// whose gate never skips a vertex scan every arc, so they get more.
double target_of(const hop::solvers::Program& p) {
  const bool full_scan = p.method == hop::solvers::Method::threshold_topo &&
                         (p.name.ends_with("allsources") || p.name.ends_with("blankfill"));
  return full_scan ? 6 : hop::solvers::traits(p.method).bench_target;
}

// The second input family beside each bench input (bench/make_inputs.cpp):
// another k, weights with many ties where the first has few, and a deep,
// narrow graph where the first is shallow and wide. A ratio that holds on
// one input only shows here.
std::string second_family(std::string_view input) {
  static const std::map<std::string_view, std::string_view> second = {
      {"heap.in", "heap-ties.in"},     {"linear.in", "deep.in"},   {"linear-unit.in", "deep-unit.in"},
      {"subset.in", "subset-ties.in"}, {"lex.in", "lex-ties.in"},
  };
  const auto it = second.find(input);
  return it == second.end() ? std::string() : std::string(it->second);
}

// Every program of the table on its bench input and on that input's second
// family, in the table's order.
const std::vector<PlanRow>& plan() {
  static const std::vector<PlanRow> rows = [] {
    using hop::solvers::Method;
    std::vector<PlanRow> r;
    for (const hop::solvers::Program& p : hop::solvers::all_programs()) {
      const Frontier f = p.method == Method::heap_bottleneck ? Frontier::bottleneck
                         : p.method == Method::heap_total    ? Frontier::total
                                                             : Frontier::none;
      for (const std::string& input : {std::string(p.bench_input), second_family(p.bench_input)}) {
        if (!input.empty()) r.push_back({std::string(p.name), input, p.method, f, target_of(p)});
      }
    }
    return r;
  }();
  return rows;
}

// ---------------------------------------------------------------------------

struct Measure {
  double wall = 0;
  double cpu = 0;  // user + system
  long peak_kb = 0;
  std::string out;
  int status = -1;
};

double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The 1-, 5- and 15-minute load averages, as the kernel reports them: other
// work on the machine moves every ratio, so each run states it.
std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return in ? one + " " + five + " " + fifteen : "unknown";
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// posix_spawn, not fork: a forked child starts with the runner's own
// resident pages, which would count in its peak.
Measure run_once(const std::string& exe, const std::string& input) {
  Measure r;
  int out_pipe[2];
  if (pipe(out_pipe) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, out_pipe[1]);
  char* const argv[] = {const_cast<char*>(exe.c_str()), nullptr};
  const double start = now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  if (spawned != 0) {
    close(out_pipe[0]);
    return r;
  }
  char buf[256];
  ssize_t got;
  while ((got = read(out_pipe[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(got));
  close(out_pipe[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.wall = now() - start;
  r.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  r.peak_kb = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

Shape read_shape(const std::string& path) {
  std::ifstream in(path);
  std::int64_t n = 0, m = 0, k = 0;
  in >> n >> m >> k;
  std::set<std::int64_t> weights;
  std::set<std::pair<std::int64_t, std::int64_t>> pairs;
  for (std::int64_t i = 0; i < m; ++i) {
    std::int64_t u, v, w;
    in >> u >> v >> w;
    weights.insert(w);
    pairs.insert({u, v});
  }
  return {static_cast<double>(n), static_cast<double>(m), static_cast<double>(k),
          static_cast<double>(weights.size()), static_cast<double>(pairs.size())};
}

// The most entries the frontier held at once, from a run of the same search
// in memory.
double frontier_peak_bytes(const std::string& path, Frontier kind) {
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  hop::Reader in(text);
  const auto p = hop::solvers::heap::read_heap_input(in);
  if (kind == Frontier::bottleneck) {
    const auto s = hop::solvers::heap::search<hop::solvers::heap::Bottleneck>(p);
    return static_cast<double>(s.frontier_peak * s.entry_bytes);
  }
  const auto s = hop::solvers::heap::search<hop::solvers::heap::Total>(p);
  return static_cast<double>(s.frontier_peak * s.entry_bytes);
}

// Computed in a child process: the sets and the search grow large, and the
// peak of every child the runner starts later would begin at the runner's.
template <class T, class F>
T in_child(F f) {
  int fds[2];
  T value{};
  if (pipe(fds) != 0) return value;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const T v = f();
    (void)!write(fds[1], &v, sizeof v);
    _exit(0);
  }
  close(fds[1]);
  if (read(fds[0], &value, sizeof value) != static_cast<ssize_t>(sizeof value)) value = T{};
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_runner BIN_DIR INPUT_DIR [PAIRS] [PROGRAM...]\n");
    return 2;
  }
  const std::string bin = argv[1], inputs = argv[2];
  const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const std::set<std::string> only(argv + std::min(argc, 4), argv + argc);
  const std::string floor_exe = bin + "/bench_floor";

  // Resident memory of a process that reads almost nothing: libraries and
  // the input buffer, the same for every program.
  std::ofstream(inputs + "/tiny.in") << "1 0 0\n";
  std::vector<double> base;
  for (int i = 0; i < 3; ++i) base.push_back(static_cast<double>(run_once(bin + "/hopheap", inputs + "/tiny.in").peak_kb));
  const double base_kb = median(base);

  std::printf("Load average at the start: %s (%ld cores).\n", load_average().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("%d paired runs per program (floor, program, alternately); medians. CPU is user + system.\n"
              "Memory: peak resident minus the process baseline (%.0f KiB), over the described containers;\n"
              "for the heap programs the frontier's own peak is shown apart and left out of the ratio.\n\n",
              pairs, base_kb);
  std::printf("| program | input | floor s | program s | x floor (CPU) | x floor (wall) | spread (CPU) | target | "
              "peak MiB | described MiB | frontier MiB | memory ratio | answer |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
  std::map<std::string, Shape> shapes;
  int failures = 0;
  for (const PlanRow& row : plan()) {
    if (!only.empty() && !only.count(row.program)) continue;
    const std::string input = inputs + "/" + row.input;
    if (!shapes.count(row.input)) shapes[row.input] = in_child<Shape>([&] { return read_shape(input); });
    std::vector<double> floor_cpu, prog_cpu, prog_wall, cpu_ratio, wall_ratio;
    long peak_kb = 0;
    std::string answer;
    bool ok = true;
    for (int i = 0; i < pairs; ++i) {
      const Measure f = run_once(floor_exe, input);
      const Measure p = run_once(bin + "/" + row.program, input);
      ok = ok && f.status == 0 && p.status == 0 && (i == 0 || p.out == answer);
      answer = p.out;
      peak_kb = std::max(peak_kb, p.peak_kb);
      floor_cpu.push_back(f.cpu);
      prog_cpu.push_back(p.cpu);
      prog_wall.push_back(p.wall);
      cpu_ratio.push_back(p.cpu / f.cpu);
      wall_ratio.push_back(p.wall / f.wall);
    }
    // The plain build (formatted extraction) must give the same answer.
    const std::string plain = bin + "/plain/" + row.program;
    if (access(plain.c_str(), X_OK) == 0) ok = ok && run_once(plain, input).out == answer;
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    if (!ok) {
      answer += " (MISMATCH or failure)";
      ++failures;
    }
    const double frontier = row.frontier == Frontier::none
                                ? 0
                                : in_child<double>([&] { return frontier_peak_bytes(input, row.frontier); });
    const double described = described_of(row.method, shapes[row.input]);
    const double used = (static_cast<double>(peak_kb) - base_kb) * 1024 - frontier;
    const double mib = 1 << 20;
    char target[32] = "-";
    if (row.target > 0) std::snprintf(target, sizeof target, "%.1fx", row.target);
    char frontier_text[32] = "-";
    if (row.frontier != Frontier::none) std::snprintf(frontier_text, sizeof frontier_text, "%.1f", frontier / mib);
    std::printf("| %s | %s | %.3f | %.3f | %.2fx | %.2fx | %.2f-%.2f | %s | %.1f | %.1f | %s | %.2f | %s |\n",
                row.program.c_str(), row.input.c_str(), median(floor_cpu), median(prog_cpu), median(cpu_ratio),
                median(wall_ratio), *std::min_element(cpu_ratio.begin(), cpu_ratio.end()),
                *std::max_element(cpu_ratio.begin(), cpu_ratio.end()), target,
                static_cast<double>(peak_kb) / 1024, described / mib, frontier_text,
                described >= mib ? used / described : 0.0, answer.c_str());
    std::fflush(stdout);
  }
  std::printf("\nLoad average at the end: %s.\n", load_average().c_str());
  return failures == 0 ? 0 : 1;
}
