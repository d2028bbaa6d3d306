// Measures how the host holds threads up, the way it holds a program's timer:
// on every processor a thread of its own (pinned there) sleeps 1 ms at a time
// for SECONDS (0: until SIGTERM or SIGINT), and every wake-up at least 2 ms
// later than asked is a hold-up (the thread was not run from its last wake-up
// to this one). With PID, it also reads every millisecond how long that
// process's main thread has waited for a processor while ready to run (the
// kernel's count, in /proc/PID/task/PID/schedstat): a wait of 2 ms or more is
// a hold-up of that thread, given as processor -1; and which processor the
// thread is on (field 39 of /proc/PID/task/PID/stat): a processor the host
// takes away holds the thread on it too, which the kernel counts as running,
// not waiting. Writes one line a hold-up to OUT: its start as wall-clock
// seconds (CLOCK_REALTIME, to be set against other programs' times), its
// length in ms and the processor. The lines are written as they are seen
// (within 0.1 s, by a thread that does not watch, so that a slow write is
// never taken for a hold-up), each processor's in the order of their starts,
// so that OUT may be read while the probe runs.
// The first line, "# watching N processors", tells how many it watches.
// "# thread on processor N from A to B" tells that the thread was seen on N
// from A to B (in wall-clock seconds; between two such lines of different
// processors it moved, at a time not seen).
// "# paused from A to B: the wall clock went on S s against the monotonic
// clock" tells that the machine was paused (a virtual machine frozen, a
// laptop suspended) somewhere between A and B: the monotonic clock, which
// the watches, the program and a sound server keep time by, stood still
// meanwhile, and no hold-up shows it. The times after it are the wall
// clock's again.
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
#include <cstring>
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

// The thread was seen on processor Cpu from From to To (wall-clock seconds).
struct OnProcessor {
    int Cpu;
    double From, To;
};

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The wall clock as the monotonic clock and an offset: the watches time
// what they see by the monotonic clock, which never steps, and the offset
// places it on the wall clock. The offset is taken again at every write; a
// change of more than PauseSeconds since the last is a pause of the machine
// (the wall clock went on, or was set, while the monotonic clock stood).
class Clocks {
  public:
    static constexpr double PauseSeconds = 0.05;
    struct Pause {
        double From, Through, Seconds; // wall-clock seconds; how far the clocks parted
    };

    Clocks() : Offset(Read()), LastWall(Seconds(CLOCK_REALTIME)) {}
    double Wall(double monotonic) const { return monotonic + Offset; }
    // Takes the offset again; the pause since the last time, if any.
    std::optional<Pause> Check() {
        const double offset = Read(), last = LastWall;
        const double parted = offset - Offset;
        Offset = offset;
        LastWall = Wall(Seconds(CLOCK_MONOTONIC));
        if (std::fabs(parted) <= PauseSeconds) return std::nullopt;
        return Pause{last, LastWall, parted};
    }

  private:
    // The wall clock less the monotonic clock, from two readings close
    // enough together that nothing ran between them.
    static double Read() {
        for (int tries = 0;; ++tries) {
            const double before = Seconds(CLOCK_MONOTONIC), wall = Seconds(CLOCK_REALTIME),
                         after = Seconds(CLOCK_MONOTONIC);
            if (after - before < 0.0002 || tries == 100) return wall - (before + after) / 2;
        }
    }
    std::atomic<double> Offset;
    double LastWall;
};

// What the watches have seen: every hold-up (for the summary) and those not
// written yet; and where the watched thread was.
class Seen {
  public:
    void Add(const HoldUp& h) {
        const std::lock_guard<std::mutex> lock(Mutex);
        All.push_back(h);
        Unwritten.push_back(h);
    }
    // The thread is on `cpu` at `wall`.
    void ThreadOn(int cpu, double wall) {
        const std::lock_guard<std::mutex> lock(Mutex);
        if (Place && Place->Cpu == cpu) {
            Place->To = wall;
            return;
        }
        if (Place && Place->To > Place->From) Places.push_back(*Place);
        Place = OnProcessor{cpu, wall, wall};
    }
    // Writes what is new to out (the thread's place up to where it was last
    // seen); false when the write failed.
    bool Write(std::FILE* out) {
        std::vector<HoldUp> lines;
        std::vector<OnProcessor> places;
        {
            const std::lock_guard<std::mutex> lock(Mutex);
            lines.swap(Unwritten);
            places.swap(Places);
            if (Place && Place->To > Place->From) {
                places.push_back(*Place);
                Place->From = Place->To;
            }
        }
        for (const HoldUp& h : lines)
            std::fprintf(out, "%.6f %.3f %d\n", h.Start, h.Ms, h.Cpu);
        for (const OnProcessor& p : places)
            std::fprintf(out, "# thread on processor %d from %.6f to %.6f\n", p.Cpu, p.From, p.To);
        return std::fflush(out) == 0 && !std::ferror(out);
    }
    std::vector<HoldUp> Everything() {
        const std::lock_guard<std::mutex> lock(Mutex);
        return All;
    }

  private:
    std::mutex Mutex;
    std::vector<HoldUp> All, Unwritten;
    std::optional<OnProcessor> Place; // where the thread is, since when
    std::vector<OnProcessor> Places;  // where it was, not written yet
};

std::atomic<bool> Stop{false};

// How far each watch has seen (monotonic seconds): every hold-up it saw up to
// then is added to Seen before the time moves on. 0 before the watch began;
// infinity for a watch with nothing left to watch (the program ended).
class Watched {
  public:
    explicit Watched(std::size_t watches) : Through(watches) {}
    void Saw(std::size_t watch, double until) { Through[watch] = until; }
    // The span every watch covers (wall-clock seconds), nothing before every
    // watch has begun.
    std::optional<std::pair<double, double>> Span(const Clocks& clocks) {
        double from = 0, through = std::numeric_limits<double>::infinity();
        for (const std::atomic<double>& t : Through) {
            const double seen = t;
            if (seen == 0) return std::nullopt;
            through = std::min(through, seen);
            if (std::isfinite(seen)) from = std::max(from, seen);
        }
        if (!From) From = clocks.Wall(from);
        return std::make_pair(*From, clocks.Wall(through));
    }

  private:
    std::vector<std::atomic<double>> Through;
    std::optional<double> From;
};

// One processor's watch; false when the thread cannot be placed there.
bool Watch(int cpu, std::size_t watch, const Clocks& clocks, Seen& seen, Watched& watched) {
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
        if (now - last >= 0.003) seen.Add({clocks.Wall(last + 0.001), (now - last - 0.001) * 1000, cpu});
        watched.Saw(watch, now);
    }
    return true;
}

// The time the thread has waited for a processor, in seconds, from its
// schedstat file; below 0 when it cannot be read.
double RunDelay(const std::string& schedstat) {
    std::FILE* f = std::fopen(schedstat.c_str(), "r");
    if (!f) return -1;
    unsigned long long ran = 0, waited = 0;
    const bool read = std::fscanf(f, "%llu %llu", &ran, &waited) == 2;
    std::fclose(f);
    return read ? double(waited) * 1e-9 : -1;
}

// The processor the thread last ran on, from its stat file (field 39, the
// 37th after the name, which ends at the last ')'); below 0 when it cannot be
// read.
int Processor(const std::string& stat) {
    std::FILE* f = std::fopen(stat.c_str(), "r");
    if (!f) return -1;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* p = read ? std::strrchr(line, ')') : nullptr;
    if (!p) return -1;
    for (int field = 2; field < 39; ++field) {
        p = std::strchr(p + 1, ' ');
        if (!p) return -1;
    }
    char* end = nullptr;
    const long cpu = std::strtol(p + 1, &end, 10);
    return end != p + 1 ? int(cpu) : -1;
}

// Watches the thread `pid` until it ends: its waits for a processor, and the
// processor it is on.
void WatchThread(int pid, std::size_t watch, const Clocks& clocks, Seen& seen, Watched& watched) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    const std::string schedstat = task + "/schedstat", stat = task + "/stat";
    const timespec nap{0, 1'000'000};
    watched.Saw(watch, Seconds(CLOCK_MONOTONIC));
    for (double waited = RunDelay(schedstat); !Stop && waited >= 0;) {
        clock_nanosleep(CLOCK_MONOTONIC, 0, &nap, nullptr);
        const double now = Seconds(CLOCK_MONOTONIC);
        const double total = RunDelay(schedstat);
        const int cpu = Processor(stat);
        if (total < 0 || cpu < 0) break; // the program ended
        // Counted when the wait ends: it ended by now.
        if (total - waited >= 0.002)
            seen.Add({clocks.Wall(now - (total - waited)), (total - waited) * 1000, -1});
        waited = total;
        seen.ThreadOn(cpu, clocks.Wall(now));
        watched.Saw(watch, now);
    }
    // A program that has ended waits no more.
    watched.Saw(watch, std::numeric_limits<double>::infinity());
}

// Takes the clocks' offset again, then writes what is new, a pause since the
// last write, and the span the record is whole for; false when a write failed.
bool WriteRecord(std::FILE* out, Clocks& clocks, Seen& seen, Watched& watched) {
    const std::optional<Clocks::Pause> pause = clocks.Check();
    // The span first: every hold-up it covers is in Seen by then.
    const std::optional<std::pair<double, double>> span = watched.Span(clocks);
    bool written = seen.Write(out);
    // (A wall clock set back is told alike: the times about it meet no more.)
    if (pause)
        std::fprintf(
            out, "# paused from %.6f to %.6f: the wall clock went %s %.3f s against the monotonic clock\n",
            std::min(pause->From, pause->Through), std::max(pause->From, pause->Through),
            pause->Seconds > 0 ? "on" : "back", std::fabs(pause->Seconds));
    if (span) std::fprintf(out, "# watched %.6f %.6f\n", span->first, span->second);
    return std::fflush(out) == 0 && !std::ferror(out) && written;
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
    Clocks clocks;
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
            if (!Watch(cpus[i], i, clocks, seen, watched)) ++unwatched;
        });
    if (argc == 4)
        watches.emplace_back([&] { WatchThread(std::atoi(argv[3]), cpus.size(), clocks, seen, watched); });

    // Writes what was seen every 0.1 s until the time is up or a signal ends it.
    const double start = Seconds(CLOCK_MONOTONIC);
    bool written = true;
    for (;;) {
        const double left = seconds > 0 ? seconds - (Seconds(CLOCK_MONOTONIC) - start) : 0.1;
        if (left <= 0) break;
        const timespec wait{0, long(std::min(left, 0.1) * 1e9)};
        if (sigtimedwait(&ending, nullptr, &wait) > 0) break;
        written = WriteRecord(out, clocks, seen, watched) && written;
    }
    Stop = true;
    for (std::thread& t : watches)
        t.join();
    written = WriteRecord(out, clocks, seen, watched) && written;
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
