// The parse floor: reads standard input with read(2) and sums every integer,
// the least any program must do with the same bytes. Benchmark times are
// reported as multiples of this program's time.
#include <unistd.h>

#include <cstdint>
#include <cstdio>

int main() {
  static char buf[1 << 16];
  std::int64_t sum = 0, value = 0;
  bool negative = false, in_number = false;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      const unsigned d = static_cast<unsigned char>(buf[i]) - static_cast<unsigned>('0');
      if (d < 10) {
        value = value * 10 + d;
        in_number = true;
      } else {
        if (in_number) sum += negative ? -value : value;
        negative = buf[i] == '-';
        value = 0;
        in_number = false;
      }
    }
  }
  if (in_number) sum += negative ? -value : value;
  std::printf("%lld\n", static_cast<long long>(sum));
  return 0;
}
