// The audit's progress bar on standard error: tests done and time left,
// redrawn on one line while the engine runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

#include "hopsuite/audit/schedule.hpp"

namespace hopsuite {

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

}  // namespace hopsuite
