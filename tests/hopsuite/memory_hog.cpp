// memory-hog MIB [SECONDS]: a stand-in program that holds exactly MIB MiB of
// resident memory (every page written), sleeps SECONDS, then answers 1.
// Kept to the C library, so that its own size stays small beside MIB.
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const size_t bytes = static_cast<size_t>(atol(argv[1])) << 20;
  const double seconds = argc > 2 ? atof(argv[2]) : 0;
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return 3;
  const long page = sysconf(_SC_PAGESIZE);
  for (size_t at = 0; at < bytes; at += static_cast<size_t>(page)) static_cast<volatile char*>(block)[at] = 1;
  if (seconds > 0) {
    const auto whole = static_cast<time_t>(seconds);
    timespec ts{whole, static_cast<long>((seconds - static_cast<double>(whole)) * 1e9)};
    while (nanosleep(&ts, &ts) != 0) {
    }
  }
  puts("1");
  return 0;
}
