// The progress bar, drawn from its own thread four times a second, and
// hunt's count.
#include "hopsuite/cli/progress.hpp"

#include <cstdio>
#include <string>

#include "hopsuite/core/io.hpp"

namespace hopsuite::cli {

// Shows progress on one terminal line that is overwritten in place. For the bar, the callback
// stores counts in atomics while a thread of its own reads and draws them, so reporting never
// waits for the terminal; finish stops that thread and erases the line. The hunt count has no
// thread: tick draws from the caller, at most five times a second, and done erases it.
ProgressBar::ProgressBar(bool on) : on_(on), start_(std::chrono::steady_clock::now()) {
  if (on_) thread_ = std::thread([this] { loop(); });
}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::finish() {
  if (!on_) return;
  // Makes a second call return at once, so the destructor may follow an explicit finish without
  // joining twice.
  on_ = false;
  {
    // Setting the flag under the mutex keeps loop from missing the wake-up between its test and
    // its sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // Joined before the line is erased, or a late draw could bring it back.
  thread_.join();
  try {
    note("\r\033[K");
  } catch (...) {
  }
}

std::function<void(const audit::Progress&)> ProgressBar::callback() {
  if (!on_) return {};
  // Holds `this`, so the bar must outlive the returned function.
  return [this](const audit::Progress& p) {
    jobs_.store(p.jobs, std::memory_order_relaxed);
    tests_.store(p.tests, std::memory_order_relaxed);
    jobs_done_.store(p.jobs_done, std::memory_order_relaxed);
    tests_done_.store(p.tests_done, std::memory_order_relaxed);
  };
}

void ProgressBar::loop() {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stop_; })) draw();
}

void ProgressBar::draw() {
  const std::size_t done = jobs_done_.load(std::memory_order_relaxed);
  const std::size_t total = jobs_.load(std::memory_order_relaxed);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  constexpr std::size_t kWidth = 30;
  // Rounds down: 15 of 60 jobs fill 7 of 30 places. With no jobs the bar is full, which also
  // avoids dividing by zero.
  const std::size_t filled = total ? done * kWidth / total : kWidth;
  std::string line = "\raudit [" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
                     std::to_string(tests_done_.load(std::memory_order_relaxed)) + "/" +
                     std::to_string(tests_.load(std::memory_order_relaxed)) + " tests";
  if (done > 0 && done < total) {
    // Assumes the remaining jobs take the average time so far: 10 of 40 done in 5 s leaves 15 s.
    const double left = elapsed / static_cast<double>(done) * static_cast<double>(total - done);
    line += ", about " + std::to_string(static_cast<long long>(left + 0.5)) + " s left";
  }
  try {
    note(line + "\033[K");
  } catch (...) {
  }
}

void HuntProgress::tick(std::uint64_t tests) {
  if (!on_) return;
  const auto t = Clock::now();
  if (t - last_ < std::chrono::milliseconds(200)) return;
  last_ = t;
  char line[96];
  std::snprintf(line, sizeof line, "\rhunt: %llu tests, %.0f a second ", static_cast<unsigned long long>(tests),
                static_cast<double>(tests) / seconds());
  note(line);
  dirty_ = true;
}

void HuntProgress::done() {
  // Erases only if tick has drawn something, so a short hunt writes nothing.
  if (dirty_) note("\r\x1b[K");
  dirty_ = false;
}

}  // namespace hopsuite::cli
