// Progress on standard error: the audit's bar (tests done and time left,
// redrawn on one line while the engine runs) and hunt's count of tests.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "hopsuite/audit/schedule.hpp"

namespace hopsuite::cli {

class ProgressBar {
 public:
  // Off: draws nothing, and the callback is empty.
  explicit ProgressBar(bool on);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // What the engine calls after each job.
  std::function<void(const audit::Progress&)> callback();
  // Stops drawing and clears the line, before anything else is written.
  void finish();

 private:
  void loop();
  void draw();

  bool on_;
  std::chrono::steady_clock::time_point start_;
  std::atomic<std::size_t> jobs_done_{0}, jobs_{0}, tests_done_{0}, tests_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

// hunt's tests so far and their rate, redrawn at most five times a second
// by the searching thread; off, it only keeps the time.
class HuntProgress {
 public:
  using Clock = std::chrono::steady_clock;
  explicit HuntProgress(bool on) : on_(on), start_(Clock::now()), last_(start_) {}

  double seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  void tick(std::uint64_t tests);
  // Clears the line, before anything else is written.
  void done();

 private:
  bool on_;
  Clock::time_point start_, last_;
  bool dirty_ = false;
};

}  // namespace hopsuite::cli
