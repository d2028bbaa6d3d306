// A tone through the real timer and windows for 10 s of wall time: the
// program's eight windows, the debugger's threaded timer driving the machine,
// and the machine's sound streamed into a sound server simulated in the test
// (fixtures/simulated_sound_server.h), which plays at 64000 samples a second
// of real time. The program on the machine toggles the speaker at a known
// pitch. The sound is judged by the program's own rules (fixtures/gap_rule.h)
// from its own record, its pace log.
//
// What no host excuses:
// - the machine's pace: over the pace's own span (from the first tick's look
//   at the clock to the last one's), 8 million T-states per second of wall
//   time within 1 %, less the time the pace logged as given up;
// - what the program handed to the server: the tone whole, every half-period
//   of it within a sample of its length (the rate's adjustment drops or
//   repeats single samples), no pulse inside one, at its pitch; but for the
//   silences the pace logged, each where the log places it, for a cause that
//   happened (a run dry the server counted, a hold-up the pace logged) and
//   no longer than the rule grants;
// - the delay: what the server holds stays within a tick of the target, but
//   where the server stalled, until the excess is cut.
// What a host may excuse: a gap in what the server played, by the rule of
// fixtures/gap_rule.h, after a hold-up of the window thread measured longer
// than the sound queued when it began (the event loop answering a 2 ms timer,
// or a probe thread's 1 ms sleeps, late by that much; the two joined where
// they meet, and the pace's own hold-ups where they overlap).
//
// Variants: the server stalling once for 60 ms (the queue grows beyond its
// target, and the excess is cut, in whole periods); a disc image written back
// every few seconds; the window thread held up on purpose for 40 ms every
// second, which the queue must ride through without a gap. Each is a timed
// check, run alone (RUN_SERIAL); each prints the pace and the sound's delay.
#include "fixtures/fixture_roms.h"
#include "fixtures/qt_test_app.h"

#include "fixtures/dsk_builder.h"
#include "fixtures/gap_rule.h"
#include "fixtures/pace_record.h"
#include "fixtures/scoped_env.h"
#include "fixtures/simulated_sound_server.h"
#include "fixtures/temp_dir.h"
#include "gfx/gfx_test_support.h" // starts the graphics library for the machine
#include "machine/qj47r.h"
#include "platform/settings_store.h"
#include "ui/app/app_windows.h"
#include "ui/app/debug_form.h"
#include "ui/loader/program_start.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;
using namespace std::chrono_literals;
using fixtures::PaceRecord;
namespace gap_rule = fixtures::gap_rule;

constexpr auto RunTime = 10s;
constexpr int SampleRate = TQJ47R::SampleRate;
// The tone: a period of 6500 T-states at 8 MHz, 52 samples of 125 T-states.
constexpr int PeriodSamples = 52;
// The server's stall, and when it comes.
constexpr auto StallLength = 60ms;
constexpr auto StallAt = 4s;

// 0x0100: ld a,5; out (0xE3),a (PC2 high); ld b,248; djnz $;
//         ld a,4; out (0xE3),a (PC2 low);  ld b,248; djnz $; jr 0x0100
// Each half is 13 * 248 + 26 (+12 for the jr) T-states: 6500 a period.
TProgramImage ToneProgram() {
    TProgramImage image;
    image.LoadAddress = image.ExecAddress = 0x0100;
    image.Body = {0x3E, 0x05, 0xD3, 0xE3, 0x06, 0xF8, 0x10, 0xFE, 0x3E,
                  0x04, 0xD3, 0xE3, 0x06, 0xF8, 0x10, 0xFE, 0x18, 0xEE};
    return image;
}

// A time when a thread was not run: from one punctual moment to the next.
struct HoldUp {
    Clock::time_point From, To;
};

// A thread that sleeps 1 ms at a time and notes every wake-up more than 5 ms
// after the one before: the host holding threads up.
class HoldUpProbe {
  public:
    HoldUpProbe()
        : thread_([this] {
              Clock::time_point last = Clock::now();
              while (!quit_) {
                  std::this_thread::sleep_for(1ms);
                  const Clock::time_point now = Clock::now();
                  if (now - last > 5ms) seen_.push_back({last, now});
                  last = now;
              }
          }) {}
    // Read after Stop.
    const std::vector<HoldUp>& Stop() {
        quit_ = true;
        if (thread_.joinable()) thread_.join();
        return seen_;
    }
    ~HoldUpProbe() { Stop(); }

  private:
    std::atomic<bool> quit_{false};
    std::vector<HoldUp> seen_;
    std::thread thread_;
};

// Seconds of the wall clock (as the pace log tells time) now.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A run of one level in what was handed over: [From, To) in samples.
struct Run {
    std::size_t From, To;
    bool High;
    std::size_t Length() const { return To - From; }
};
std::vector<Run> Runs(const std::vector<std::int16_t>& s, std::size_t from) {
    std::vector<Run> runs;
    for (std::size_t i = from; i < s.size(); ++i)
        if (runs.empty() || (s[i] != 0) != runs.back().High)
            runs.push_back({i, i + 1, s[i] != 0});
        else
            runs.back().To = i + 1;
    return runs;
}
std::size_t Median(std::vector<std::size_t> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Judges what the program handed over from sample `from` on: the tone whole
// but for the pace's silences (see the top of the file). Returns the faults
// found, a line each (the first few).
std::vector<std::string> JudgeHanded(const std::vector<std::int16_t>& handed, std::size_t from,
                                     const PaceRecord& pace,
                                     const std::vector<fixtures::SimulatedSoundServer::Underrun>& underruns,
                                     const std::function<double(Clock::time_point)>& seconds) {
    std::vector<std::string> faults;
    const auto fault = [&faults](const std::string& what) {
        if (faults.size() < 6) faults.push_back(what);
    };
    char line[200];
    // Each silence the pace logged: where the log places it, for a cause that
    // happened, within the grant.
    std::vector<const PaceRecord::Silence*> silences;
    for (const PaceRecord::Silence& s : pace.Silences) {
        const std::size_t samples = std::size_t(std::llround(s.Ms * SampleRate / 1000));
        if (s.Sample + samples <= from) continue;
        silences.push_back(&s);
        if (s.Sample + samples > handed.size() ||
            std::any_of(handed.begin() + std::ptrdiff_t(s.Sample),
                        handed.begin() + std::ptrdiff_t(s.Sample + samples),
                        [](std::int16_t v) { return v != 0; }))
            fault("the log places a silence of " + std::to_string(s.Ms) + " ms at sample " +
                  std::to_string(s.Sample) + ", where the sound handed over is not silent");
        if (!gap_rule::WithinGrant(s)) {
            std::snprintf(line, sizeof line,
                          "a silence of %.1f ms at sample %llu, more than the %.1f ms granted", s.Ms,
                          static_cast<unsigned long long>(s.Sample), gap_rule::GrantedMs(s));
            fault(line);
        }
        bool caused = false;
        if (s.Cause == "run_dry") {
            for (const auto& u : underruns) {
                const double at = seconds(u.At);
                caused = caused || (at <= s.At + 0.05 && at >= s.At - 1);
            }
        } else if (s.Cause == "behind") {
            for (const PaceRecord::HoldUp& h : pace.HoldUps)
                caused = caused || (h.At <= s.At + 0.05 && h.At >= s.At - 1);
        }
        if (!caused) {
            std::snprintf(line, sizeof line, "a silence at sample %llu for a %s that did not happen",
                          static_cast<unsigned long long>(s.Sample), s.Cause.c_str());
            fault(line);
        }
    }
    // Each half-period within a sample of its level's length, but next to a
    // silence of the pace's (which may split one), the silence no longer than
    // it and a low half-period.
    const std::vector<Run> runs = Runs(handed, from);
    if (runs.size() < 100) return {"no tone in " + std::to_string(handed.size() - from) + " samples"};
    std::vector<std::size_t> highs, lows;
    for (std::size_t i = 1; i + 1 < runs.size(); ++i)
        (runs[i].High ? highs : lows).push_back(runs[i].Length());
    const std::size_t high = Median(highs), low = Median(lows);
    // The first run and the last are cut by the span's ends.
    for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
        const Run& r = runs[i];
        const PaceRecord::Silence* inside = nullptr;
        bool beside = false;
        for (const PaceRecord::Silence* s : silences) {
            const std::size_t to = s->Sample + std::size_t(std::llround(s->Ms * SampleRate / 1000));
            if (!r.High && s->Sample >= r.From && to <= r.To) inside = s;
            beside = beside || (runs[i - 1].To >= s->Sample && runs[i - 1].From <= to) ||
                     (runs[i + 1].From <= to && runs[i + 1].To >= s->Sample);
        }
        const std::size_t nominal = r.High ? high : low;
        if (inside) {
            const std::size_t most = std::size_t(std::llround(inside->Ms * SampleRate / 1000)) + low + 1;
            if (r.Length() > most) {
                std::snprintf(line, sizeof line,
                              "a silence of %zu samples at %zu around the pace's of %.1f ms", r.Length(),
                              r.From, inside->Ms);
                fault(line);
            }
        } else if (!beside && (r.Length() + 1 < nominal || r.Length() > nominal + 1)) {
            std::snprintf(line, sizeof line, "a %s half-period of %zu samples (not %zu) at sample %zu",
                          r.High ? "high" : "low", r.Length(), nominal, r.From);
            fault(r.High || r.Length() < nominal ? line
                                                 : std::string(line) + ": a silence the pace did not log");
        }
    }
    // The pitch, over the periods away from the silences.
    std::size_t periods = 0, samples = 0;
    for (std::size_t i = 1; i + 2 < runs.size(); ++i) {
        if (!runs[i].High || runs[i].Length() + 1 < high || runs[i].Length() > high + 1 ||
            runs[i + 1].Length() + 1 < low || runs[i + 1].Length() > low + 1)
            continue;
        ++periods;
        samples += runs[i + 2].From - runs[i].From;
    }
    const double pitch = periods ? double(periods) * PeriodSamples / double(samples) : 0;
    if (std::abs(pitch - 1) > 0.005) {
        std::snprintf(line, sizeof line, "the pitch handed over is %.4f of the tone's", pitch);
        fault(line);
    }
    return faults;
}

// The record a second either side of `at` (seconds from the run's start), for
// a gap that fails: the pace log's lines (their times from the run's start
// too), the hold-ups the test saw, and the ticks that ran late.
template <class Ticks>
std::string RecordAround(double at, const std::string& paceLog, double wallAtStart,
                         const std::vector<gap_rule::Span>& holdUps, const Ticks& ticks,
                         const std::function<double(Clock::time_point)>& seconds) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "\nthe record from %.0f ms to %.0f ms (the pace log's times from %.3f):", (at - 1) * 1000,
                  (at + 1) * 1000, wallAtStart);
    std::string record = line;
    std::ifstream in(paceLog);
    for (std::string text; std::getline(in, text);) {
        const auto fields = fixtures::PaceFields(text);
        const auto it = fields.find("at");
        if (it == fields.end()) continue;
        const double t = std::strtod(it->second.c_str(), nullptr) - wallAtStart;
        if (t >= at - 1 && t <= at + 1) record += "\n  " + text;
    }
    for (const gap_rule::Span& h : holdUps)
        if (h.To >= at - 1 && h.From <= at + 1) {
            std::snprintf(line, sizeof line, "\n  held up from %.0f ms for %.1f ms", h.From * 1000, h.Ms());
            record += line;
        }
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        const double t = seconds(ticks[i].At), gap = t - seconds(ticks[i - 1].At);
        if (t >= at - 1 && t <= at + 1 && gap > 0.015) {
            std::snprintf(line, sizeof line, "\n  a tick ended at %.0f ms, %.1f ms after the one before",
                          t * 1000, gap * 1000);
            record += line;
        }
    }
    std::snprintf(line, sizeof line, "\n  the run's last tick ended at %.0f ms",
                  seconds(ticks.back().At) * 1000);
    return record + line;
}

enum class TLoad { ServerStalls, DiscWriteBack, HeldUp40MsASecond };

// Plays the tone for RunTime and judges it (see the top of the file).
void PlayTone(TLoad load) {
    fixtures::TempDir settings;
    SetSettingsFolder(settings.Path.string());
    const std::string disc = settings.File("drive_a.dsk");
    const std::string paceLog = settings.File("pace.log");
    fixtures::ScopedEnv paceLogEnv("QJ47R_PACE_LOG", paceLog);
    if (load == TLoad::DiscWriteBack)
        fixtures::DskBuilder().Uniform(100, 2, 7, 6).Save(disc); // 11520000 bytes
    fixtures::SimulatedSoundDevice device;
    std::vector<HoldUp> holdUps, probed;
    // Each tick of the run: when it ended, where the stream stood in what it
    // handed to the server, and the pace's own clock and time given up.
    struct Tick {
        Clock::time_point At;
        std::uint64_t Position;
        std::uint64_t Handed; // samples the machine made
        Ms Wall, GivenUp;
    };
    std::vector<Tick> ticks;
    TEmulationPace::TFigures figures;
    {
        TAppWindows windows(TMainFormSetup{fixtures::FixtureRoms(), false, &device});
        fixtures::SimulatedSoundServer* server = device.Server();
        ASSERT_NE(server, nullptr);
        platform::SoundStream& stream = *device.Buffer()->Stream();

        // The debugger's ticks, timed as they run.
        auto doCpu = DebugForm->CPUTimer.OnTimer;
        DebugForm->CPUTimer.OnTimer = [&ticks, doCpu, &stream](QObject* sender) {
            doCpu(sender);
            const TEmulationPace::TFigures& f = DebugForm->Pace.Figures();
            ticks.push_back({Clock::now(), stream.Position(), stream.Totals().Handed, f.Wall, f.Dropped});
        };
        // The window thread's event loop, answering a 2 ms timer.
        QTimer loopProbe;
        loopProbe.setTimerType(Qt::PreciseTimer);
        Clock::time_point lastAnswer = Clock::now();
        QObject::connect(&loopProbe, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            if (now - lastAnswer > 6ms) holdUps.push_back({lastAnswer, now});
            lastAnswer = now;
        });

        MainForm->show(); // presses Run
        ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
        StartProgram(
            *Machine, ToneProgram(), DebugForm->CPUTimer.Enabled(), [] { MainForm->ClickRun(); }, nullptr);
        ASSERT_TRUE(DebugForm->CPUTimer.Enabled());
        // A second for the tone to reach the server and start playing.
        QTest::qWait(1000);

        int saves = 0, written = 0;
        QTimer loadTimer;
        Clock::time_point stalledAt{};
        if (load == TLoad::ServerStalls) {
            loadTimer.setSingleShot(true);
            QObject::connect(&loadTimer, &QTimer::timeout, [&] {
                stalledAt = Clock::now();
                server->Stall(StallLength);
            });
            loadTimer.start(StallAt);
        } else if (load == TLoad::DiscWriteBack) {
            // A sector written every second, as the controller writes it.
            ASSERT_EQ(Machine->Fdc.Mount(0, disc, 0), 0);
            Machine->Fdc.WriteBack.OnSaved = [&saves](int) { ++saves; };
            QObject::connect(&loadTimer, &QTimer::timeout, [&written] {
                TVirtualDsk& drive = Machine->Fdc.Drives[0];
                drive.SeekTrack(0, std::uint8_t(written % 80));
                drive.SeekSector(1);
                for (int i = 0; i < 512; ++i)
                    drive.WriteByte(std::uint8_t(written + i));
                ++written;
            });
            loadTimer.start(1000);
        } else if (load == TLoad::HeldUp40MsASecond) {
            // The window thread stopped as a busy host stops it.
            QObject::connect(&loadTimer, &QTimer::timeout, [] { std::this_thread::sleep_for(40ms); });
            loadTimer.start(1000);
        }

        HoldUpProbe probe;
        ticks.clear();
        const Clock::time_point startedAt = Clock::now();
        const double wallAtStart = WallSeconds();
        const std::size_t playedBefore = server->Played().size();
        loopProbe.start(2);
        lastAnswer = Clock::now();
        QEventLoop loop;
        QTimer::singleShot(int(std::chrono::milliseconds(RunTime).count()), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
        loopProbe.stop();
        loadTimer.stop();
        ASSERT_GE(ticks.size(), 2u);
        figures = DebugForm->Pace.Figures();
        probed = probe.Stop();
        // What the server played is judged up to the run's last tick: after it
        // the test no longer runs the program's ticks, and a hold-up of the
        // host then would run the queue dry with no tick to make the time up.
        const Clock::time_point lastTick = ticks.back().At;
        server->Settle(lastTick);
        if (load == TLoad::DiscWriteBack) {
            Machine->Fdc.WriteBack.Settle();
            EXPECT_GE(saves, 2) << written << " sectors written";
        }

        // Times in seconds from the start of the run, the pace log's too.
        const auto seconds = [startedAt](Clock::time_point t) {
            return std::chrono::duration<double>(t - startedAt).count();
        };
        std::optional<PaceRecord> pace = fixtures::ReadPaceLog(paceLog);
        ASSERT_TRUE(pace) << "the pace log " << paceLog << " cannot be read";
        pace->Shift(-wallAtStart);

        // ---- The machine's pace, over the pace's own span: from the first
        // tick's look at the clock to the last one's (a tick's machine time
        // is the time since the look before) ----
        const Ms wall = ticks.back().Wall - ticks.front().Wall;
        const Ms givenUp = ticks.back().GivenUp - ticks.front().GivenUp;
        const double machineMs = 1000.0 * double(ticks.back().Handed - ticks.front().Handed) / SampleRate;
        Ms longest{};
        for (const std::vector<HoldUp>* seen : {&holdUps, &probed})
            for (const HoldUp& h : *seen)
                longest = std::max<Ms>(longest, h.To - h.From);
        std::printf(
            "pace: %.0f T-states per second of wall time over %.0f ms (%.4f of real time, %.1f ms given "
            "up); %zu ticks, the longest hold-up seen %.1f ms\n",
            machineMs / wall.count() * 8e6, wall.count(), machineMs / (wall - givenUp).count(),
            givenUp.count(), ticks.size(), longest.count());
        EXPECT_NEAR(machineMs / (wall - givenUp).count(), 1.0, 0.01) << "the machine lost or gained time";

        // ---- What the program handed over: the tone whole but for the pace's silences ----
        const std::vector<std::int16_t> handed = server->Handed();
        for (std::size_t i = ticks.front().Position; i < handed.size(); ++i)
            ASSERT_TRUE(handed[i] == 0 || handed[i] == TQJ47R::HighSample) << "sample " << i;
        const std::vector<std::string> faults =
            JudgeHanded(handed, ticks.front().Position, *pace, server->Underruns(), seconds);
        for (const std::string& f : faults)
            ADD_FAILURE() << "handed over: " << f;

        // ---- What the server played: gaps only after a hold-up longer than the queue ----
        std::vector<gap_rule::Span> spans;
        for (const std::vector<HoldUp>* seen : {&holdUps, &probed})
            for (const HoldUp& h : *seen)
                spans.push_back({seconds(h.From), seconds(h.To)});
        // Hold-ups of the two that overlap or meet are one: the thread held
        // on past the host's hold-up, without a tick in between.
        const std::vector<gap_rule::Span> host = gap_rule::Join(spans, 0.002);
        gap_rule::Causes causes{gap_rule::HeldByTheHost(host, pace->HoldUps), *pace, nullptr};
        // The tick that made up the time of the hold-up ended.
        causes.CaughtUpAt = [&](const gap_rule::Span& cause) {
            for (const Tick& t : ticks)
                if (seconds(t.At) >= cause.To) return seconds(t.At);
            return 0.0;
        };
        std::size_t gaps = 0, excused = 0;
        std::string unexcused;
        for (const auto& underrun : server->Underruns()) {
            if (underrun.At < startedAt || underrun.At > lastTick) continue;
            ++gaps;
            const double at = seconds(underrun.At);
            const gap_rule::Verdict verdict = gap_rule::Judge(at, underrun.SilentMs, causes);
            if (verdict.Excused) {
                ++excused;
            } else if (gaps - excused <= 3) {
                char line[300];
                if (verdict.Cause)
                    std::snprintf(
                        line, sizeof line,
                        "\n%.1f ms at %.0f ms: longer than the rule allows (%.1f ms) after a hold-up from "
                        "%.0f ms for %.1f ms with %.1f ms queued",
                        underrun.SilentMs, at * 1000, verdict.AllowedMs, verdict.Cause->From * 1000,
                        verdict.Cause->Ms(), verdict.QueuedMs);
                else
                    std::snprintf(line, sizeof line, "\n%.1f ms at %.0f ms: no hold-up outlasted the queue",
                                  underrun.SilentMs, at * 1000);
                unexcused += line + RecordAround(at, paceLog, wallAtStart, host, ticks, seconds);
            }
        }
        // The delay: what was queued in the server after each write of the
        // run, but from a stall of the server until the cuts after it are
        // done (a cut waits a while for a silence before it cuts the wave).
        const double stallFrom = stalledAt != Clock::time_point{} ? seconds(stalledAt) : 1e9;
        double stallTo = stallFrom;
        for (const PaceRecord::Cut& c : pace->Cuts)
            if (c.At >= stallFrom && c.At <= stallFrom + 1.5)
                stallTo = c.At + platform::SoundStream::CutWaitMs / 1000 + 0.05;
        double sum = 0, most = 0;
        std::size_t counted = 0;
        for (const auto& w : server->Writes()) {
            const double at = seconds(w.At);
            if (at < 0 || (at >= stallFrom && at <= stallTo)) continue;
            sum += w.QueuedMs;
            most = std::max(most, w.QueuedMs);
            ++counted;
        }
        std::printf("sound: delay to the server %.1f ms on average, %.1f ms at most; target %.0f ms; "
                    "%zu underruns, %zu excused; %zu silences and %zu cuts logged; %zu samples played\n",
                    counted ? sum / double(counted) : 0.0, most, figures.TargetMs, gaps, excused,
                    pace->Silences.size(), pace->Cuts.size(), server->Played().size() - playedBefore);
        EXPECT_EQ(gaps - excused, 0u) << "gaps the host does not excuse:" << unexcused;
        // Late sound is not kept on as delay: the queue stays within a tick of
        // the target (which only grows within the run).
        EXPECT_LE(most, figures.TargetMs + 12) << "the sound's delay went beyond the target";
        if (load == TLoad::ServerStalls) {
            EXPECT_GT(stallTo, stallFrom) << "the stall's excess was not cut";
        }
    }
    SetSettingsFolder("");
}

// A server that stalls once: its excess cut, in whole periods.
TEST(ToneThroughTheTimer, KeepsRealTimeAndPlaysWithoutGapsForTenSecondsAndCutsAStalledServersExcess) {
    PlayTone(TLoad::ServerStalls);
}

// The disc's write-back must not cost the emulation its pace.
TEST(ToneThroughTheTimer, KeepsRealTimeAndPlaysWithoutGapsWhileTheDiscIsWrittenBack) {
    PlayTone(TLoad::DiscWriteBack);
}

// The window thread held up 40 ms every second: the machine makes the time up
// and the queue plays on meanwhile.
TEST(ToneThroughTheTimer, RidesThroughTheWindowThreadHeldUpFortyMillisecondsASecond) {
    PlayTone(TLoad::HeldUp40MsASecond);
}

} // namespace
