// Measures how the host holds threads up, the way it holds a program's timer:
// on every processor a thread of its own (pinned there) sleeps 1 ms at a time
// for SECONDS (0: until SIGTERM or SIGINT), and every wake-up at least 2 ms
// later than asked is a hold-up (the thread was not run from its last wake-up
// to this one). With PID, it also reads every millisecond how long that
// process's main thread has waited for a processor while ready to run (the
// kernel's count, in /proc/PID/task/PID/schedstat): a wait of 2 ms or more is
// a hold-up of that thread, given as processor -1. Writes one line a hold-up
// to OUT: its start as wall-clock seconds (CLOCK_REALTIME, to be set against
// other programs' times), its length in ms and the processor. The lines are
// written as they are seen (within 0.1 s, by a thread that does not watch,
// so that a slow write is never taken for a hold-up), each processor's in
// the order of their starts, so that OUT may be read while the probe runs.
// The first line, "# watching N processors", tells how many it watches.
// With each write a line "# watched FROM THROUGH" tells the span the record
// is whole for: from when every watch had begun to the last moment every
// watch had seen (a hold-up still going on then is not in it yet). A reader
// takes the last such line; a record without one watched nothing. At the end,
// the count and the longest on stdout.
// Exits 0, or 2 on bad arguments or when OUT cannot be written or a
// processor cannot be watched.
// Usage: e2e_holdup_probe SECONDS OUT [PID]
#include "arguments.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct HoldUp {
    double Start, Ms;
    int Cpu;
};

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// What the watches have seen: every hold-up (for the summary) and those not
// written yet.
class Seen {
  public:
    void Add(const HoldUp& h) {
        const std::lock_guard<std::mutex> lock(Mutex);
        All.push_back(h);
        Unwritten.push_back(h);
    }
    // Writes what is new to out; false when the write failed.
    bool Write(std::FILE* out) {
        std::vector<HoldUp> lines;
        {
            const std::lock_guard<std::mutex> lock(Mutex);
            lines.swap(Unwritten);
        }
        for (const HoldUp& h : lines)
            std::fprintf(out, "%.6f %.3f %d\n", h.Start, h.Ms, h.Cpu);
        return std::fflush(out) == 0 && !std::ferror(out);
    }
    std::vector<HoldUp> Everything() {
        const std::lock_guard<std::mutex> lock(Mutex);
        return All;
    }

  private:
    std::mutex Mutex;
    std::vector<HoldUp> All, Unwritten;
};

std::atomic<bool> Stop{false};

// How far each watch has seen (monotonic seconds): every hold-up it saw up to
// then is added to Seen before the time moves on. 0 before the watch began;
// infinity for a watch with nothing left to watch (the program ended).
class Watched {
  public:
    explicit Watched(std::size_t watches) : Through(watches) {}
    void Saw(std::size_t watch, double until) { Through[watch] = until; }
    // The span every watch covers (monotonic seconds), nothing before every
    // watch has begun.
    std::optional<std::pair<double, double>> Span() {
        double from = 0, through = std::numeric_limits<double>::infinity();
        for (const std::atomic<double>& t : Through) {
            const double seen = t;
            if (seen == 0) return std::nullopt;
            through = std::min(through, seen);
            if (std::isfinite(seen)) from = std::max(from, seen);
        }
        if (!From) From = from;
        return std::make_pair(*From, through);
    }

  private:
    std::vector<std::atomic<double>> Through;
    std::optional<double> From;
};

// One processor's watch; false when the thread cannot be placed there.
bool Watch(int cpu, std::size_t watch, double offset, Seen& seen, Watched& watched) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0) return false;
    const timespec nap{0, 1'000'000};
    double last = Seconds(CLOCK_MONOTONIC);
    watched.Saw(watch, last);
    for (double now = last; !Stop; last = now) {
        clock_nanosleep(CLOCK_MONOTONIC, 0, &nap, nullptr);
        now = Seconds(CLOCK_MONOTONIC);
        // Due 1 ms after the last wake-up; not run from then until now.
        if (now - last >= 0.003) seen.Add({last + 0.001 + offset, (now - last - 0.001) * 1000, cpu});
        watched.Saw(watch, now);
    }
    return true;
}

// The time the thread `pid` has waited for a processor, in seconds; below 0
// when it cannot be read.
double RunDelay(const std::string& schedstat) {
    std::FILE* f = std::fopen(schedstat.c_str(), "r");
    if (!f) return -1;
    unsigned long long ran = 0, waited = 0;
    const bool read = std::fscanf(f, "%llu %llu", &ran, &waited) == 2;
    std::fclose(f);
    return read ? double(waited) * 1e-9 : -1;
}

// Watches the waits of the thread `pid` for a processor, until it ends.
void WatchWaits(int pid, std::size_t watch, double offset, Seen& seen, Watched& watched) {
    const std::string schedstat =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat";
    const timespec nap{0, 1'000'000};
    watched.Saw(watch, Seconds(CLOCK_MONOTONIC));
    for (double waited = RunDelay(schedstat); !Stop && waited >= 0;) {
        clock_nanosleep(CLOCK_MONOTONIC, 0, &nap, nullptr);
        const double now = Seconds(CLOCK_MONOTONIC);
        const double total = RunDelay(schedstat);
        if (total < 0) break; // the program ended
        // Counted when the wait ends: it ended by now.
        if (total - waited >= 0.002) seen.Add({now - (total - waited) + offset, (total - waited) * 1000, -1});
        waited = total;
        watched.Saw(watch, now);
    }
    // A program that has ended waits no more.
    watched.Saw(watch, std::numeric_limits<double>::infinity());
}

// Writes what is new, then the span the record is whole for; false when a
// write failed.
bool WriteRecord(std::FILE* out, double offset, Seen& seen, Watched& watched) {
    // The span first: every hold-up it covers is in Seen by then.
    const std::optional<std::pair<double, double>> span = watched.Span();
    bool written = seen.Write(out);
    if (span) {
        std::fprintf(out, "# watched %.6f %.6f\n", span->first + offset, span->second + offset);
        written = std::fflush(out) == 0 && !std::ferror(out) && written;
    }
    return written;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<double> secondsGiven = argc == 3 || argc == 4 ? e2e::Number(argv[1]) : std::nullopt;
    if (!secondsGiven || *secondsGiven < 0) {
        std::fprintf(stderr, "usage: %s SECONDS OUT [PID] (SECONDS 0: until SIGTERM or SIGINT)\n", argv[0]);
        return 2;
    }
    const double seconds = *secondsGiven;
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 2;
    }
    // The signals that end it are taken by the main thread alone.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    const double offset = Seconds(CLOCK_REALTIME) - Seconds(CLOCK_MONOTONIC);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    if (std::fprintf(out, "# watching %zu processors\n", cpus.size()) < 0 || std::fflush(out) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 2;
    }
    Seen seen;
    Watched watched(cpus.size() + (argc == 4 ? 1 : 0));
    std::atomic<int> unwatched{0};
    std::vector<std::thread> watches;
    for (std::size_t i = 0; i < cpus.size(); ++i)
        watches.emplace_back([&, i] {
            if (!Watch(cpus[i], i, offset, seen, watched)) ++unwatched;
        });
    if (argc == 4)
        watches.emplace_back([&] { WatchWaits(std::atoi(argv[3]), cpus.size(), offset, seen, watched); });

    // Writes what was seen every 0.1 s until the time is up or a signal ends it.
    const double start = Seconds(CLOCK_MONOTONIC);
    bool written = true;
    for (;;) {
        const double left = seconds > 0 ? seconds - (Seconds(CLOCK_MONOTONIC) - start) : 0.1;
        if (left <= 0) break;
        const timespec wait{0, long(std::min(left, 0.1) * 1e9)};
        if (sigtimedwait(&ending, nullptr, &wait) > 0) break;
        written = WriteRecord(out, offset, seen, watched) && written;
    }
    Stop = true;
    for (std::thread& t : watches)
        t.join();
    written = WriteRecord(out, offset, seen, watched) && written;
    written = std::fclose(out) == 0 && written;
    if (!written || unwatched > 0) {
        std::fprintf(stderr, "%s: %s\n", argv[0],
                     !written ? "the hold-ups could not be written" : "a processor could not be watched");
        return 2;
    }

    const std::vector<HoldUp> all = seen.Everything();
    double longest = 0, longestWait = 0;
    std::size_t waits = 0;
    for (const HoldUp& h : all) {
        double& most = h.Cpu < 0 ? longestWait : longest;
        most = std::max(most, h.Ms);
        waits += h.Cpu < 0;
    }
    std::printf("hold-ups of 2 ms or more on %zu processors: %zu in %.1f s, the longest %.1f ms", cpus.size(),
                all.size() - waits, Seconds(CLOCK_MONOTONIC) - start, longest);
    if (argc == 4)
        std::printf("; the program waited for a processor %zu times, the longest %.1f ms", waits,
                    longestWait);
    std::printf("\n");
    return 0;
}
