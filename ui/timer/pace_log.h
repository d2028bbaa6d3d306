// The emulation's pace written out once a second of wall time, for whoever
// runs the program to watch it keep time (its end-to-end checks among them):
// where the environment's QJ47R_PACE_LOG names a file (or "-" for stderr),
// each line tells the T-states run per second of wall time, the longest time
// between two ticks, machine time given up, and the sound queued in the
// server (its least, mean and most over the second, the target and the aim
// it rises to, what waits in the server's device buffer besides, and the
// times the queue ran dry); and at once a line for each run dry the pace
// met, with the wall-clock time.
#pragma once

#include "ui/timer/emulation_pace.h"

#include <cstdio>

class TPaceLog {
  public:
    // Opens the file QJ47R_PACE_LOG names, if any.
    TPaceLog();
    ~TPaceLog();
    TPaceLog(const TPaceLog&) = delete;
    TPaceLog& operator=(const TPaceLog&) = delete;

    // After a tick: a line when a second has passed since the last one.
    void Tick(TEmulationPace& pace);

  private:
    std::FILE* File = nullptr;
    bool OwnFile = false;
    // The figures at the last line; the pace's figures restart at each Run.
    std::int64_t LastTStates = 0;
    TEmulationPace::Ms LastWall{}, LastDropped{};
    std::uint64_t LastRunsDry = 0;
};
