// Times every program end to end on the large inputs, next to its plain
// build (formatted stream extraction), and records peak memory.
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
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "solvers.hpp"

namespace {

struct Measure {
  double seconds = 0;
  long peak_kb = 0;
  std::string out;
  int status = -1;
};

double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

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
  r.seconds = now() - start;
  r.peak_kb = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

Measure median_of(const std::string& exe, const std::string& input, int runs) {
  std::vector<Measure> all;
  for (int i = 0; i < runs; ++i) all.push_back(run_once(exe, input));
  std::sort(all.begin(), all.end(), [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
  Measure mid = all[all.size() / 2];
  for (const Measure& m : all) mid.peak_kb = std::max(mid.peak_kb, m.peak_kb);
  return mid;
}

struct Shape {
  std::int64_t n = 0, m = 0, k = 0, distinct_weights = 0, distinct_pairs = 0;
};

Shape read_shape(const std::string& path) {
  std::ifstream in(path);
  Shape s;
  in >> s.n >> s.m >> s.k;
  std::set<std::int64_t> weights;
  std::set<std::pair<std::int64_t, std::int64_t>> pairs;
  for (std::int64_t i = 0; i < s.m; ++i) {
    std::int64_t u, v, w;
    in >> u >> v >> w;
    weights.insert(w);
    pairs.insert({u, v});
  }
  s.distinct_weights = static_cast<std::int64_t>(weights.size());
  s.distinct_pairs = static_cast<std::int64_t>(pairs.size());
  return s;
}

// Bytes of the containers each method is described with (no growth slack,
// no allocator overhead; a growable list counts 24 bytes of header).
double described_bytes(hop::solvers::Method method, const Shape& s) {
  using hop::solvers::Method;
  const double n = static_cast<double>(s.n), m = static_cast<double>(s.m), k = static_cast<double>(s.k);
  const double lists = 24 * n + 8 * m;
  switch (method) {
    case Method::heap_total: return lists + 8 * (k + 1) * n;
    case Method::heap_bottleneck: return lists + 4 * (k + 1) * n;
    case Method::sweep: return 12 * m + 8 * n;
    case Method::threshold_index: return 12 * m + lists + 4 * n + 4 * static_cast<double>(s.distinct_weights) + 4 * n;
    case Method::threshold_topo: return 12 * m + lists + 4 * n + 4 * n + 4 * n + 4 * static_cast<double>(s.distinct_weights) + 4 * n;
    case Method::depth: return 24 * n + 4 * m + 4 * n + 4 * n + 4 * n;
    case Method::greedy_walk: return lists;
    case Method::subset_table: return lists + std::ldexp(1.0, static_cast<int>(s.n)) * n * 4;
    case Method::orderings: return 48 * static_cast<double>(s.distinct_pairs) + 4 * n;
  }
  return 0;
}

// Counted in a child process: the sets grow large, and the peak of every
// child the runner starts later would begin at the runner's own.
Shape shape_of(const std::string& path) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const Shape s = read_shape(path);
    (void)!write(fds[1], &s, sizeof s);
    _exit(0);
  }
  close(fds[1]);
  Shape s;
  if (read(fds[0], &s, sizeof s) != static_cast<ssize_t>(sizeof s)) s = {};
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_runner BIN_DIR INPUT_DIR [RUNS]\n");
    return 2;
  }
  const std::string bin = argv[1], inputs = argv[2];
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  // Every program of the table on its bench input, in the table's order.
  const auto plan = hop::solvers::all_programs();
  std::map<std::string, Shape> shapes;
  // Resident memory of a process that reads almost nothing: libraries and
  // the input buffer, the same for every program.
  std::ofstream(inputs + "/tiny.in") << "1 0 0\n";
  const long base_kb = median_of(bin + "/" + std::string(hop::solvers::kReferenceAnswer), inputs + "/tiny.in", 3).peak_kb;
  std::printf("Median of %d runs; peak resident memory over all runs; process baseline %ld KiB "
              "(subtracted in the memory ratio, which is left at 0 below 1 MiB described).\n\n",
              runs, base_kb);
  std::printf("| program | input | fast s | plain s | plain/fast | peak MiB | described MiB | memory ratio | answer |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|---:|---|\n");
  int failures = 0;
  for (const hop::solvers::Program& p : plan) {
    const std::string program(p.name), input_name(p.bench_input);
    const std::string input = inputs + "/" + input_name;
    if (!shapes.count(input_name)) shapes[input_name] = shape_of(input);
    const Measure fast = median_of(bin + "/" + program, input, runs);
    const Measure plain = median_of(bin + "/plain/" + program, input, runs);
    const double described = described_bytes(p.method, shapes[input_name]);
    const double used = static_cast<double>(fast.peak_kb - base_kb) * 1024;
    std::string answer = fast.out;
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    if (fast.status != 0 || plain.status != 0 || fast.out != plain.out) {
      answer += " (MISMATCH or failure)";
      ++failures;
    }
    std::printf("| %s | %s | %.3f | %.3f | %.1fx | %.1f | %.1f | %.2f | %s |\n", program.c_str(),
                input_name.c_str(), fast.seconds, plain.seconds, plain.seconds / fast.seconds,
                static_cast<double>(fast.peak_kb) / 1024, described / (1 << 20),
                described >= (1 << 20) ? used / described : 0.0, answer.c_str());
    std::fflush(stdout);
  }
  return failures == 0 ? 0 : 1;
}
