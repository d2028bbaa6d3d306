// The emulation's pace written out for whoever runs the program to watch it
// keep time (its end-to-end checks among them): where the environment's
// QJ47R_PACE_LOG names a file (or "-" for stderr), one line an event, each a
// kind and then name=value fields, `at` the wall-clock time in seconds:
//
//   pace at= span_ms= tstates_per_second= real_time= longest_between_ticks_ms=
//        given_up_ms= queued_ms= least_ms= mean_ms= most_ms= target_ms=
//        least_target_ms= device_ms= underruns= runs_dry= cuts= cut_ms= queue=
//     once a second of wall time: the T-states run per second, the longest
//     time between two ticks, machine time given up, the sound queued in the
//     server after the last tick (and its least, mean and most over the
//     second; all the server holds of ours), its target and the least target
//     on this server, what of it waits in the server's device buffer, and the
//     counts so far;
//   run_dry at= missing_ms= target_ms= the server told of its queue running dry
//   cut at= ms= target_ms=             sound that gathered beyond the target cut
//   silence at= cause= sample= ms= target_ms= held_ms= coming_ms=
//     silence put in front of the machine's sound, for a cause: run_dry (the
//     server told of a run dry while the queue was dry), stop (the emulation
//     was stopped) or behind (the tick's catch-up could not bring the queue
//     back to half its target); sample: where it went in what the stream
//     handed to the server (0 the first sample); ms: its length, the target
//     less what the server held (below 0 when behind) and what the tick was
//     to make up;
//   hold_up at= ms= queued_ms=         the ticks came late: `at` the tick before,
//                                      and the sound queued after it
//   queue at= id=                      the server's queue changed: 0 when there
//                                      is no server, a new number for a new queue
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

    // After a tick: a line for each event since the last, and the second's
    // line when a second has passed since the last one.
    void Tick(TEmulationPace& pace);

  private:
    // Starts a line of `kind` with the wall-clock time (less `ago`).
    void Begin(const char* kind, TEmulationPace::Ms ago = {});

    std::FILE* File = nullptr;
    bool OwnFile = false;
    // The figures at the last line; the pace's figures restart at each Run.
    std::int64_t LastTStates = 0;
    TEmulationPace::Ms LastWall{}, LastDropped{};
    std::uint64_t LastRunsDry = 0, LastCuts = 0, LastQueue = 0, LastSilences = 0, LastHoldUps = 0;
};
