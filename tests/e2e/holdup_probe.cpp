// Measures how the host holds threads up, the way it holds a program's timer:
// on every processor a thread of its own (pinned there) sleeps 1 ms at a time
// for SECONDS, and every wake-up at least 2 ms later than asked is a hold-up
// (the thread was not run from its last wake-up to this one). With PID, it
// also reads every millisecond how long that process's main thread has waited
// for a processor while ready to run (the kernel's count, in
// /proc/PID/task/PID/schedstat): a wait of 2 ms or more is a hold-up of that
// thread, given as processor -1. Writes one line a hold-up to OUT: its start
// as wall-clock seconds (CLOCK_REALTIME, to be set against other programs'
// times), its length in ms and the processor; then the count and the longest
// on stdout.
// Usage: e2e_holdup_probe SECONDS OUT [PID]
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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

// One processor's watch; false when the thread cannot be placed there.
bool Watch(int cpu, double seconds, double offset, std::vector<HoldUp>& seen) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0) return false;
    const timespec nap{0, 1'000'000};
    const double start = Seconds(CLOCK_MONOTONIC);
    for (double last = start, now = start; now - start < seconds; last = now) {
        clock_nanosleep(CLOCK_MONOTONIC, 0, &nap, nullptr);
        now = Seconds(CLOCK_MONOTONIC);
        // Due 1 ms after the last wake-up; not run from then until now.
        if (now - last >= 0.003) seen.push_back({last + 0.001 + offset, (now - last - 0.001) * 1000, cpu});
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

// Watches the waits of the thread `pid` for a processor.
void WatchWaits(int pid, double seconds, double offset, std::vector<HoldUp>& seen) {
    const std::string schedstat =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat";
    const timespec nap{0, 1'000'000};
    const double start = Seconds(CLOCK_MONOTONIC);
    double waited = RunDelay(schedstat);
    for (double now = start; now - start < seconds && waited >= 0;) {
        clock_nanosleep(CLOCK_MONOTONIC, 0, &nap, nullptr);
        now = Seconds(CLOCK_MONOTONIC);
        const double total = RunDelay(schedstat);
        if (total < 0) break; // the program ended
        // Counted when the wait ends: it ended by now.
        if (total - waited >= 0.002)
            seen.push_back({now - (total - waited) + offset, (total - waited) * 1000, -1});
        waited = total;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s SECONDS OUT [PID]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) return 2;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    const double offset = Seconds(CLOCK_REALTIME) - Seconds(CLOCK_MONOTONIC);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    std::vector<std::vector<HoldUp>> seen(cpus.size() + 1);
    std::vector<std::thread> watches;
    for (std::size_t i = 0; i < cpus.size(); ++i)
        watches.emplace_back([&, i] { Watch(cpus[i], seconds, offset, seen[i]); });
    if (argc == 4)
        watches.emplace_back([&] { WatchWaits(std::atoi(argv[3]), seconds, offset, seen.back()); });
    for (std::thread& t : watches)
        t.join();
    std::vector<HoldUp> all;
    for (const auto& s : seen)
        all.insert(all.end(), s.begin(), s.end());
    std::sort(all.begin(), all.end(), [](const HoldUp& a, const HoldUp& b) { return a.Start < b.Start; });
    double longest = 0, longestWait = 0;
    for (const HoldUp& h : all) {
        std::fprintf(out, "%.6f %.3f %d\n", h.Start, h.Ms, h.Cpu);
        double& most = h.Cpu < 0 ? longestWait : longest;
        most = std::max(most, h.Ms);
    }
    std::fclose(out);
    std::printf("hold-ups of 2 ms or more on %zu processors: %zu in %.1f s, the longest %.1f ms", cpus.size(),
                all.size() - seen.back().size(), seconds, longest);
    if (argc == 4)
        std::printf("; the program waited for a processor %zu times, the longest %.1f ms", seen.back().size(),
                    longestWait);
    std::printf("\n");
    return 0;
}
