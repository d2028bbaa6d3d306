// A tone through the real timer and windows for 10 s of wall time: the
// program's eight windows, the debugger's threaded timer driving the machine,
// and the machine's sound streamed into a sound server simulated in the test
// (fixtures/simulated_sound_server.h), which plays at 64000 samples a second
// of real time and is never held up itself. The program on the machine toggles
// the speaker at a known pitch.
//
// What no host excuses:
// - the machine's pace: 8 million T-states per second of wall time within
//   1 % (measured by the samples it made, 125 T-states each), unless a
//   hold-up longer than the catch-up limit was measured;
// - what the program handed to the server: the tone whole, with no gap and
//   no jump, at its pitch;
// - the delay: what the server holds stays within a tick of the target.
// What a host may excuse: a gap in what the server played, as the timed sound
// tests' one rule excuses it (fixtures/gap_rule.h), after a hold-up of the
// window thread measured longer than the sound queued when it began (the
// event loop answering a 2 ms timer, or a probe thread's 1 ms sleeps, late by
// that much; the two joined where they meet).
//
// Variants: while a disc image is written back every few seconds; and with the
// window thread held up on purpose for 40 ms every second, which the queue
// must ride through without a gap. Each is a timed check, run alone
// (RUN_SERIAL); each prints the pace and the sound's delay.
#include "fixtures/qt_test_app.h"

#include "fixtures/dsk_builder.h"
#include "fixtures/gap_rule.h"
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
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;
using namespace std::chrono_literals;

constexpr auto RunTime = 10s;
constexpr int SampleRate = TQJ47R::SampleRate;
// The tone: a period of 6500 T-states at 8 MHz, 52 samples of 125 T-states.
constexpr int PeriodSamples = 52;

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
    Ms Length() const { return To - From; }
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

// The stretches of silence longer than a period between two rises: [from, to).
std::vector<std::pair<std::size_t, std::size_t>> Gaps(const std::vector<std::size_t>& rises) {
    std::vector<std::pair<std::size_t, std::size_t>> gaps;
    for (std::size_t i = 1; i < rises.size(); ++i)
        if (rises[i] - rises[i - 1] > std::size_t(PeriodSamples * 3 / 2))
            gaps.emplace_back(rises[i - 1] + PeriodSamples / 2, rises[i]);
    return gaps;
}

enum class TLoad { None, DiscWriteBack, HeldUp40MsASecond };

// Plays the tone for RunTime and judges it (see the top of the file).
void PlayTone(TLoad load) {
    fixtures::TempDir settings;
    SetSettingsFolder(settings.Path.string());
    const std::string disc = settings.File("drive_a.dsk");
    if (load == TLoad::DiscWriteBack)
        fixtures::DskBuilder().Uniform(100, 2, 7, 6).Save(disc); // 11520000 bytes
    fixtures::SimulatedSoundDevice device;
    std::vector<HoldUp> holdUps, probed;
    // Each tick of the run: when it ended, and the samples handed over by then.
    struct Tick {
        Clock::time_point At;
        std::uint64_t Handed;
    };
    std::vector<Tick> ticks;
    TEmulationPace::TFigures figures;
    {
        TAppWindows windows(TMainFormSetup{QJ_FIXTURE_ROMS, false, &device});
        fixtures::SimulatedSoundServer* server = device.Server();
        ASSERT_NE(server, nullptr);
        platform::SoundStream& stream = *device.Buffer()->Stream();

        // The debugger's ticks, timed as they run.
        auto doCpu = DebugForm->CPUTimer.OnTimer;
        DebugForm->CPUTimer.OnTimer = [&ticks, doCpu, &stream](QObject* sender) {
            doCpu(sender);
            ticks.push_back({Clock::now(), stream.Totals().Handed});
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
        if (load == TLoad::DiscWriteBack) {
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
        server->Settle();
        if (load == TLoad::DiscWriteBack) {
            Machine->Fdc.WriteBack.Settle();
            EXPECT_GE(saves, 2) << written << " sectors written";
        }

        // ---- The machine's pace, from the end of the first tick to the end of
        // the last: the ticks after the first ran the time in between ----
        const Ms wall = ticks.back().At - ticks.front().At;
        const double machineMs = 1000.0 * double(ticks.back().Handed - ticks.front().Handed) / SampleRate;
        Ms longest{};
        for (const HoldUp& h : holdUps)
            longest = std::max(longest, h.Length());
        for (const HoldUp& h : probed)
            longest = std::max(longest, h.Length());
        std::printf(
            "pace: %.0f T-states per second of wall time over %.0f ms (%.4f of real time); %zu ticks, "
            "the longest hold-up seen %.1f ms; %.1f ms given up\n",
            machineMs / wall.count() * 8e6, wall.count(), machineMs / wall.count(), ticks.size(),
            longest.count(), figures.Dropped.count());
        if (longest < TEmulationPace::CatchUpLimit) {
            EXPECT_NEAR(machineMs / wall.count(), 1.0, 0.01) << "the machine lost or gained time";
        }

        // ---- What the program handed over: the tone whole ----
        const std::vector<std::int16_t> handed = server->Handed();
        const std::vector<std::int16_t> run(handed.begin() + std::ptrdiff_t(ticks.front().Handed),
                                            handed.end());
        for (std::size_t i = 0; i < run.size(); ++i)
            ASSERT_TRUE(run[i] == 0 || run[i] == TQJ47R::HighSample) << "sample " << i;
        const std::vector<std::size_t> rises = fixtures::Rises(run);
        ASSERT_GE(rises.size(), 100u) << "no tone in " << run.size() << " samples";
        // (Where machine time was given up, silence restores the queue.)
        if (figures.Dropped.count() == 0) {
            EXPECT_TRUE(Gaps(rises).empty()) << "the program handed over a gap in the tone";
            for (std::size_t i = 1; i < rises.size(); ++i) {
                const std::size_t period = rises[i] - rises[i - 1];
                ASSERT_LE(std::max(period, std::size_t(PeriodSamples)) -
                              std::min(period, std::size_t(PeriodSamples)),
                          1u)
                    << "a jump in the tone handed over at sample " << rises[i];
            }
            const double handedPitch =
                double(rises.size() - 1) / double(rises.back() - rises.front()) * PeriodSamples;
            EXPECT_NEAR(handedPitch, 1.0, 0.005) << "the pitch handed over";
        }

        // ---- What the server played: gaps only after a hold-up longer than the queue ----
        const std::vector<fixtures::SimulatedSoundServer::Handover> writes = server->Writes();
        const auto queuedAt = [&](Clock::time_point at) {
            // The queue at `at`: after the last write before it, less the time since.
            double queued = 0;
            for (const auto& w : writes)
                if (w.At <= at) queued = w.QueuedMs - Ms(at - w.At).count();
            return std::max(queued, 0.0);
        };
        // Hold-ups of the two that overlap or meet are one: the thread held
        // on past the host's hold-up, without a tick in between.
        const auto seconds = [startedAt](Clock::time_point t) {
            return std::chrono::duration<double>(t - startedAt).count();
        };
        std::vector<fixtures::gap_rule::Span> spans;
        for (const std::vector<HoldUp>* seen : {&holdUps, &probed})
            for (const HoldUp& h : *seen)
                spans.push_back({seconds(h.From), seconds(h.To)});
        const std::vector<fixtures::gap_rule::Span> all = fixtures::gap_rule::Join(spans, 0.002);
        const auto queuedAtSecond = [&](double at) {
            return queuedAt(startedAt +
                            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at)));
        };
        // The tick that made up the time of the hold-up ended.
        const auto caughtUpAt = [&](const fixtures::gap_rule::Span& cause) {
            for (const Tick& t : ticks)
                if (seconds(t.At) >= cause.To) return seconds(t.At);
            return 0.0;
        };
        std::size_t gaps = 0, excused = 0;
        std::string unexcused;
        for (const auto& underrun : server->Underruns()) {
            if (underrun.At < startedAt) continue;
            ++gaps;
            const double at = seconds(underrun.At);
            const fixtures::gap_rule::Verdict verdict =
                fixtures::gap_rule::Judge(at, underrun.SilentMs, all, queuedAtSecond, caughtUpAt);
            if (verdict.Excused) {
                ++excused;
            } else if (gaps - excused <= 5) {
                char line[160];
                std::snprintf(line, sizeof line, " %.1f ms at %.0f ms (%s);", underrun.SilentMs, at * 1000,
                              verdict.Cause ? "longer than the hold-up left the queue empty"
                                            : "no hold-up outlasted the queue");
                unexcused += line;
            }
        }
        // The delay: what was queued in the server after each write of the run.
        double sum = 0, most = 0;
        std::size_t counted = 0;
        for (const auto& w : writes) {
            if (w.At < startedAt) continue;
            sum += w.QueuedMs;
            most = std::max(most, w.QueuedMs);
            ++counted;
        }
        std::printf("sound: delay to the server %.1f ms on average, %.1f ms at most; target %.0f ms; "
                    "%zu underruns, %zu after a hold-up longer than the queue; %zu samples played\n",
                    counted ? sum / double(counted) : 0.0, most, figures.TargetMs, gaps, excused,
                    server->Played().size() - playedBefore);
        EXPECT_EQ(gaps - excused, 0u) << "gaps the host does not excuse:" << unexcused;
        // Late sound is not kept on as delay: the queue stays within a tick of
        // the target (which only grows within the run).
        EXPECT_LE(most, figures.TargetMs + 12) << "the sound's delay went beyond the target";
    }
    SetSettingsFolder("");
}

TEST(ToneThroughTheTimer, KeepsRealTimeAndPlaysWithoutGapsForTenSeconds) { PlayTone(TLoad::None); }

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
