/*
 * Writes the emulation pace's figures to the stream that QJ47R_PACE_LOG chooses. Tick is called
 * after each emulation tick and compares the pace's counters with the copies kept from its last
 * call. It writes an event line through Begin for each counter that moved. Once a second of wall
 * time has gathered, it writes a summary line, stores new baselines and asks the pace to reset its
 * window figures.
 */
#include "ui/timer/pace_log.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

// With the variable unset or empty, File stays null and Tick writes nothing; a failed fopen leaves
// it null the same way.
TPaceLog::TPaceLog() {
    const char* path = std::getenv("QJ47R_PACE_LOG");
    if (!path || !*path) return;
    if (std::strcmp(path, "-") == 0) {
        // stderr is not owned, so OwnFile stays false and the destructor leaves it open.
        File = stderr;
        return;
    }
    File = std::fopen(path, "a");
    OwnFile = File != nullptr;
}

TPaceLog::~TPaceLog() {
    if (OwnFile) std::fclose(File);
}

namespace {

const char* CauseName(TEmulationPace::TSilenceCause cause) {
    switch (cause) {
    case TEmulationPace::TSilenceCause::RunDry: return "run_dry";
    case TEmulationPace::TSilenceCause::Stop: return "stop";
    case TEmulationPace::TSilenceCause::Behind: return "behind";
    }
    // Reached only for a cause value outside the three named ones.
    return "?";
}

} // namespace

void TPaceLog::Begin(const char* kind, TEmulationPace::Ms ago) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Example: a wall clock of 12.345 s and an ago of 45.4 ms, rounded to 45, give ms 12300,
    // printed as at=12.300.
    const long long ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000 -
                         static_cast<long long>(std::llround(ago.count()));
    std::fprintf(File, "%s at=%lld.%03lld", kind, ms / 1000, ms % 1000);
}

void TPaceLog::Tick(TEmulationPace& pace) {
    if (!File) return;
    const TEmulationPace::TFigures& f = pace.Figures();
    // A counter that moved gives one line with only the latest figures, even if it moved more than
    // once since the last call.
    if (f.Queue != LastQueue) {
        LastQueue = f.Queue;
        Begin("queue");
        std::fprintf(File, " id=%llu\n", static_cast<unsigned long long>(f.Queue));
    }
    if (f.RunsDry != LastRunsDry) {
        LastRunsDry = f.RunsDry;
        Begin("run_dry");
        std::fprintf(File, " missing_ms=%.1f target_ms=%.1f\n", f.LastMissingMs, f.TargetMs);
    }
    if (f.Cuts != LastCuts) {
        LastCuts = f.Cuts;
        Begin("cut");
        std::fprintf(File, " ms=%.1f target_ms=%.1f\n", f.LastCutMs, f.TargetMs);
    }
    if (f.HoldUps != LastHoldUps) {
        LastHoldUps = f.HoldUps;
        // Dates the line back to the start of the hold-up, which is the tick before.
        Begin("hold_up", pace.Now() - f.LastHoldUp.From);
        std::fprintf(File, " ms=%.1f queued_ms=%.1f\n", f.LastHoldUp.Length.count(), f.LastHoldUp.QueuedMs);
    }
    if (f.Silences != LastSilences) {
        LastSilences = f.Silences;
        const TEmulationPace::TSilence& s = f.LastSilence;
        Begin("silence");
        std::fprintf(File, " cause=%s sample=%llu ms=%.3f target_ms=%.1f held_ms=%.1f coming_ms=%.1f\n",
                     CauseName(s.Cause), static_cast<unsigned long long>(s.Sample), s.Ms, s.TargetMs,
                     s.HeldMs, s.ComingMs);
    }
    std::fflush(File);
    // A Wall below the baseline means the pace's figures restarted, so the baselines go back to
    // zero before the span is measured.
    if (f.Wall < LastWall) LastWall = LastDropped = {}, LastTStates = 0; // run again since the last line
    const TEmulationPace::Ms span = f.Wall - LastWall;
    // Under a second, nothing more is written and the window figures keep gathering.
    if (span < std::chrono::seconds(1)) return;
    // For example, 4,375,000 T-states over a 1250 ms span give 3,500,000 per second.
    const double rate = double(f.TStates - LastTStates) / std::chrono::duration<double>(span).count();
    Begin("pace");
    std::fprintf(File,
                 " span_ms=%.0f tstates_per_second=%.0f real_time=%.4f longest_between_ticks_ms=%.1f"
                 " given_up_ms=%.1f queued_ms=%.1f least_ms=%.1f mean_ms=%.1f most_ms=%.1f target_ms=%.1f"
                 " least_target_ms=%.1f device_ms=%.1f underruns=%llu runs_dry=%llu cuts=%llu cut_ms=%.1f"
                 " queue=%llu\n",
                 span.count(), rate, rate / TEmulationPace::TStatesPerSecond, f.LongestBetweenTicks.count(),
                 (f.Dropped - LastDropped).count(), f.QueuedMs, f.QueuedMinMs,
                 f.QueuedCount ? f.QueuedSumMs / double(f.QueuedCount) : 0.0, f.QueuedMaxMs, f.TargetMs,
                 f.LeastTargetMs, f.DeviceMs, static_cast<unsigned long long>(f.Underruns),
                 static_cast<unsigned long long>(f.RunsDry), static_cast<unsigned long long>(f.Cuts), f.CutMs,
                 static_cast<unsigned long long>(f.Queue));
    std::fflush(File);
    // The baselines move up before the window figures reset, so the next pace line covers only the
    // next span.
    LastTStates = f.TStates;
    LastWall = f.Wall;
    LastDropped = f.Dropped;
    pace.ResetWindowFigures();
}
