// The table of running process groups and kill_running, which empties it
// from a signal handler: lock-free atomics, kill and nanosleep only.
#include "process/interrupts.hpp"

#include <pthread.h>
#include <time.h>

#include <atomic>

#include "process/supervise.hpp"

namespace hop::process {

namespace {

constexpr int kSlots = 4096;
constexpr pid_t kStarting = -1;
std::atomic<pid_t> slots[kSlots];
std::atomic<int> runs_listed{0};
std::atomic<int> starts_underway{0};
std::atomic<int> scans_underway{0};
std::atomic<bool> stopping{false};
static_assert(std::atomic<pid_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

Listing::~Listing() {
  if (starting_) started(0);
  end();
}

bool Listing::begin() {
  sigset_t all;
  sigfillset(&all);
  for (;;) {
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
    for (int i = 0; i < kSlots && slot_ < 0; ++i) {
      pid_t free = 0;
      if (slots[i].compare_exchange_strong(free, kStarting)) slot_ = i;
    }
    if (slot_ >= 0) break;
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    if (stopping.load()) return false;
    timespec ms{0, 1000000};
    nanosleep(&ms, nullptr);
  }
  starts_underway.fetch_add(1);
  starting_ = true;
  if (stopping.load()) {
    started(0);
    return false;
  }
  return true;
}

void Listing::started(pid_t pid) {
  slots[slot_].store(pid);
  if (pid == 0) slot_ = -1;
  if (pid != 0) runs_listed.fetch_add(1);
  starting_ = false;
  starts_underway.fetch_sub(1);
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

void Listing::end() {
  if (slot_ < 0) return;
  slots[slot_].store(0);
  slot_ = -1;
  runs_listed.fetch_sub(1);
  while (scans_underway.load() > 0) {
    timespec ms{0, 100000};
    nanosleep(&ms, nullptr);
  }
}

int runs_underway() { return runs_listed.load(); }

void kill_running() {
  stopping.store(true);
  scans_underway.fetch_add(1);
  // A start underway has all signals blocked in its thread, so it is not
  // this one: wait for its child to be listed (a bounded wait, for a start
  // stuck in the kernel).
  timespec wait{0, 100000}, t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  const time_t until = t.tv_sec + 3;
  while (starts_underway.load() > 0 && t.tv_sec < until) {
    nanosleep(&wait, nullptr);
    clock_gettime(CLOCK_MONOTONIC, &t);
  }
  for (std::atomic<pid_t>& slot : slots) {
    const pid_t pid = slot.load();
    if (pid > 0) kill(-pid, SIGKILL);
  }
  scans_underway.fetch_sub(1);
}

}  // namespace hop::process
