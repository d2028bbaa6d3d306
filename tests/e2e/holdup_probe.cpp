// Measures how the host holds threads up: a thread that never sleeps reads
// the clock over and over for SECONDS, and every pause between two readings
// of at least 2 ms is a hold-up (the thread was not run meanwhile). Writes one
// line a hold-up to OUT: its start as wall-clock seconds (CLOCK_REALTIME, to
// be set against other programs' times) and its length in ms; then the
// longest on stdout.
// Usage: e2e_holdup_probe SECONDS OUT
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SECONDS OUT\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) return 2;
    const double start = Seconds(CLOCK_MONOTONIC), offset = Seconds(CLOCK_REALTIME) - start;
    double last = start, longest = 0;
    int count = 0;
    for (double now = start; now - start < seconds; last = now) {
        now = Seconds(CLOCK_MONOTONIC);
        const double pause = now - last;
        if (pause < 0.002) continue;
        std::fprintf(out, "%.6f %.3f\n", last + offset, pause * 1000);
        longest = pause > longest ? pause : longest;
        ++count;
    }
    std::fclose(out);
    std::printf("hold-ups of 2 ms or more: %d in %.1f s, the longest %.1f ms\n", count, seconds,
                longest * 1000);
    return 0;
}
