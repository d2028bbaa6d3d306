#include "ui/timer/pace_log.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

TPaceLog::TPaceLog() {
    const char* path = std::getenv("QJ47R_PACE_LOG");
    if (!path || !*path) return;
    if (std::strcmp(path, "-") == 0) {
        File = stderr;
        return;
    }
    File = std::fopen(path, "a");
    OwnFile = File != nullptr;
}

TPaceLog::~TPaceLog() {
    if (OwnFile) std::fclose(File);
}

void TPaceLog::Tick(TEmulationPace& pace) {
    if (!File) return;
    const TEmulationPace::TFigures& f = pace.Figures();
    if (f.RunsDry != LastRunsDry) {
        LastRunsDry = f.RunsDry;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::fprintf(File,
                     "sound: the queue ran dry at %lld.%03ld, %.1f ms behind when told; the aim %.1f ms\n",
                     static_cast<long long>(now.tv_sec), now.tv_nsec / 1'000'000, f.LastMissingMs, f.AimMs);
        std::fflush(File);
    }
    if (f.Wall < LastWall) LastWall = LastDropped = {}, LastTStates = 0; // run again since the last line
    const TEmulationPace::Ms span = f.Wall - LastWall;
    if (span < std::chrono::seconds(1)) return;
    const double rate = double(f.TStates - LastTStates) / std::chrono::duration<double>(span).count();
    std::fprintf(File,
                 "pace: %.0f T-states per second of wall time over %.0f ms (%.4f of real time), "
                 "longest between ticks %.1f ms, given up %.1f ms; "
                 "sound queued %.1f ms (least %.1f, mean %.1f, most %.1f), target %.1f ms (aim %.1f), "
                 "%.1f ms in the device, %llu underruns\n",
                 rate, span.count(), rate / TEmulationPace::TStatesPerSecond, f.LongestBetweenTicks.count(),
                 (f.Dropped - LastDropped).count(), f.QueuedMs, f.QueuedMinMs,
                 f.QueuedCount ? f.QueuedSumMs / double(f.QueuedCount) : 0.0, f.QueuedMaxMs, f.TargetMs,
                 f.AimMs, f.DeviceMs, static_cast<unsigned long long>(f.Underruns));
    std::fflush(File);
    LastTStates = f.TStates;
    LastWall = f.Wall;
    LastDropped = f.Dropped;
    pace.ResetWindowFigures();
}
