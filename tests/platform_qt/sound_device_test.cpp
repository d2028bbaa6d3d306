// The desktop's sound output against a private PulseAudio server (a null sink
// of the emulator's format, in the test's own runtime folder): without a
// server a buffer plays into silence, and the tries to reach one are brief; a
// server that starts late, goes and comes back gets a new queue each time,
// within moments of answering, told once on standard error; a buffer streams
// what is written to the server's queue; the server waits for the start
// before it plays, then plays on as a clock after the queue ran dry (which it
// counts), dropping what comes too late; a held stream keeps its queue.
// Skipped where PulseAudio is not installed.
#include "platform_qt/pulse_sound_device.h"

#include "fixtures/scoped_env.h"
#include "fixtures/thread_waits.h"
#include "support/processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int Rate = 64000;

// 16-bit little-endian bytes of `ms` milliseconds of a square wave.
std::vector<std::uint8_t> Tone(int ms) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Rate / 1000 * ms) * 2);
    for (std::size_t i = 0; i < bytes.size() / 2; ++i) {
        const std::uint16_t s = (i / 26) % 2 ? 0xA000 : 0;
        bytes[2 * i] = s & 0xFF;
        bytes[2 * i + 1] = s >> 8;
    }
    return bytes;
}

// The queue as it would be at `at` had the server played nothing since: the
// median of five readings 20 ms apart, so that a reading the host held up
// (the server's report late) does not count.
double QueuedSince(platform::SoundStream& stream, Clock::time_point at) {
    std::vector<double> readings;
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(20ms);
        const double level = stream.Level().QueuedMs;
        readings.push_back(level + std::chrono::duration<double, std::milli>(Clock::now() - at).count());
    }
    std::nth_element(readings.begin(), readings.begin() + 2, readings.end());
    return readings[2];
}

// Waits until `done` holds, up to `limit`.
template <class Done> bool WaitFor(Done done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Whether a PulseAudio server answers at PULSE_SERVER, as its own tool asks.
bool Answers() {
    const pid_t child = test_support::StartChild({"pactl", "info"}, {}, "/dev/null");
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Calls the output's Level, as the emulation's ticks do, until `done` holds
// or `limit` passes; notes the longest time a call held the thread (a busy
// host's hold-ups of the thread within it taken out).
template <class Done>
bool LookUntil(platform::SoundStream& stream, Done done, std::chrono::milliseconds limit,
               std::chrono::microseconds* longest = nullptr) {
    const auto end = Clock::now() + limit;
    for (;;) {
        platform::SoundQueueLevel level;
        const auto took = fixtures::TimeHeld([&] { level = stream.Level(); });
        if (longest) *longest = std::max(*longest, took);
        if (done(level)) return true;
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
}

// With no server the buffer streams into silence; a look at the level,
// which tries to reach the server now and then, never holds its thread long.
TEST(PulseSoundDevice, WithoutAServerTheSoundGoesNowhereAndTheTriesAreBrief) {
    for (const char* server :
         std::initializer_list<const char*>{"unix:/nonexistent/qj47r-no-server", nullptr}) {
        SCOPED_TRACE(server ? server : "the default server of a runtime folder without one");
        fixtures::ScopedEnv env("PULSE_SERVER", server);
        platform_qt::PulseSoundDevice device("qj47r test");
        const auto buffer = device.CreateLoopingBuffer(platform::SoundFormat{Rate, 1, 16}, 10000);
        ASSERT_NE(buffer, nullptr);
        ASSERT_NE(buffer->Stream(), nullptr);
        platform::SoundStream& stream = *buffer->Stream();
        stream.Restart(0);
        const std::vector<std::uint8_t> tone = Tone(10);
        stream.Hand(tone.data(), tone.size());
        stream.Flush();
        std::chrono::microseconds longest{};
        EXPECT_FALSE(LookUntil(
            stream, [](const platform::SoundQueueLevel& level) { return level.Queue != 0; }, 2500ms,
            &longest));
        EXPECT_LT(longest, 20ms) << "a try held the thread";
    }
}

// A server that starts after the output, ends and starts again: each time it
// answers, the output has a new queue on it within moments; standard error
// tells once that it went and once that it is back.
TEST(PulseSoundDevice, TheOutputFindsAServerThatStartsLateAndComesBackAfterItWent) {
    const std::string socket = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/pulse-late";
    fixtures::ScopedEnv env("PULSE_SERVER", ("unix:" + socket).c_str());
    const auto startServer = [&socket] {
        return test_support::StartChild(
            {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "--log-target=stderr", "--log-level=error", "-L",
             "module-null-sink sink_name=late rate=64000 channels=1 format=s16le", "-L",
             "module-native-protocol-unix auth-anonymous=1 socket=" + socket});
    };
    platform_qt::PulseSoundDevice device("qj47r test");
    const auto buffer = device.CreateLoopingBuffer(platform::SoundFormat{Rate, 1, 16}, 10000);
    ASSERT_NE(buffer, nullptr);
    platform::SoundStream& stream = *buffer->Stream();
    const auto queue = [](std::uint64_t number) {
        return [number](const platform::SoundQueueLevel& level) { return level.Queue == number; };
    };
    EXPECT_FALSE(LookUntil(stream, queue(1), 1500ms));

    testing::internal::CaptureStderr();
    std::uint64_t expected = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "started again" : "started late");
        pid_t server = startServer();
        // Not installed, or it cannot start here (a runtime folder whose path
        // is too long for its socket), as the cases on one server skip.
        const auto ended = [&server] { return waitpid(server, nullptr, WNOHANG) == server; };
        if (server < 0 || !WaitFor([&] { return ended() || Answers(); }, 10s) || !Answers()) {
            testing::internal::GetCapturedStderr();
            if (server > 0 && !ended()) {
                kill(server, SIGTERM);
                waitpid(server, nullptr, 0);
            }
            GTEST_SKIP() << "PulseAudio is not installed, or does not start";
        }
        const auto answered = Clock::now();
        ASSERT_TRUE(LookUntil(stream, queue(++expected), 2s));
        std::printf("the output's queue %llu was there %.0f ms after the server answered\n",
                    static_cast<unsigned long long>(expected),
                    std::chrono::duration<double, std::milli>(Clock::now() - answered).count());

        // It plays.
        buffer->Play();
        stream.Restart(20);
        const std::vector<std::uint8_t> tone = Tone(50);
        stream.Hand(tone.data(), tone.size());
        stream.Flush();
        EXPECT_TRUE(LookUntil(
            stream, [](const platform::SoundQueueLevel& level) { return level.Playing && level.Known; }, 2s));

        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        EXPECT_TRUE(LookUntil(stream, queue(0), 2s)) << "the output did not notice the server's end";
    }
    const std::string told = testing::internal::GetCapturedStderr();
    const auto count = [&told](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = told.find(what); at != std::string::npos; at = told.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("the sound server went away"), 2u) << told;
    EXPECT_EQ(count("the sound server is back"), 1u) << told;
}

// One server for the cases, with a reader of its null sink's monitor: a null
// sink that nothing reads with a short latency renders seconds ahead of the
// clock, and takes as long to come back when a stream asks for less, taking
// the stream's sound early meanwhile. So the reader runs from the start, and
// the sink is given the time to come back.
class PulseServer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
        Socket = runtime + "/pulse-test";
        const std::string sink = "module-null-sink sink_name=test rate=64000 channels=1 format=s16le";
        const std::string native = "module-native-protocol-unix auth-anonymous=1 socket=" + Socket;
        Server = test_support::StartChild({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                           "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr",
                                           "--log-level=error", "-L", sink, "-L", native});
        if (Server < 0) return; // not installed
        Env = new fixtures::ScopedEnv("PULSE_SERVER", ("unix:" + Socket).c_str());
        const bool answers = WaitFor(
            [] {
                int status = 0;
                if (waitpid(Server, &status, WNOHANG) == Server) {
                    Server = -1;
                    return true;
                }
                return Answers();
            },
            10s);
        if (!answers || Server < 0) return;
        Reader = test_support::StartChild({"parec", "-d", "test.monitor", "--latency-msec=10", "--raw"}, {},
                                          "/dev/null");
        std::this_thread::sleep_for(3s);
    }
    static void TearDownTestSuite() {
        for (pid_t* p : {&Reader, &Server})
            if (*p > 0) {
                kill(*p, SIGTERM);
                waitpid(*p, nullptr, 0);
                *p = -1;
            }
        delete Env;
        Env = nullptr;
    }
    void SetUp() override {
        if (Server < 0 || Reader < 0)
            GTEST_SKIP() << "PulseAudio or its tools are not installed, or do not start";
        device_ = std::make_unique<platform_qt::PulseSoundDevice>("qj47r test");
    }

    std::shared_ptr<platform::LoopingSoundBuffer> Buffer() {
        return device_->CreateLoopingBuffer(platform::SoundFormat{Rate, 1, 16}, 10000);
    }
    // A buffer playing, whose queue on the server starts at `startMs`.
    std::shared_ptr<platform::LoopingSoundBuffer> PlayingBuffer(double startMs) {
        auto buffer = Buffer();
        if (!buffer || !WaitFor([&] { return buffer->Stream()->Level().Queue != 0; }, 3s)) return nullptr;
        buffer->Stream()->Restart(startMs);
        return buffer->Play() ? buffer : nullptr;
    }
    // Writes bytes through the buffer as the machine does: lock, write, unlock.
    static void Write(platform::LoopingSoundBuffer& buffer, std::uint32_t& at,
                      const std::vector<std::uint8_t>& bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            const auto n =
                static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - done, buffer.Size()));
            std::uint8_t *p1 = nullptr, *p2 = nullptr;
            std::uint32_t s1 = 0, s2 = 0;
            ASSERT_TRUE(buffer.Lock(at, n, &p1, &s1, &p2, &s2));
            std::copy_n(bytes.data() + done, s1, p1);
            if (p2) std::copy_n(bytes.data() + done + s1, s2, p2);
            ASSERT_TRUE(buffer.Unlock(p1, s1, p2, s2));
            at = (at + n) % buffer.Size();
            done += n;
        }
        buffer.Stream()->Flush();
    }

    static inline pid_t Server = -1, Reader = -1;
    static inline std::string Socket;
    static inline fixtures::ScopedEnv* Env = nullptr;
    std::unique_ptr<platform_qt::PulseSoundDevice> device_;
};

TEST_F(PulseServer, OnlyMonoSixteenBitStreams) {
    ASSERT_NE(device_, nullptr);
    EXPECT_EQ(device_->CreateLoopingBuffer(platform::SoundFormat{Rate, 1, 12}, 10000), nullptr);
    EXPECT_EQ(device_->CreateLoopingBuffer(platform::SoundFormat{Rate, 2, 16}, 10000), nullptr);
    const auto buffer = Buffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_NE(buffer->Stream(), nullptr);
    EXPECT_EQ(buffer->Size(), 10000u);
}

// The play cursor follows every write, so the machine always finds the whole
// buffer free; what it wrote waits until the start level has gathered, whose
// newest part then plays at the format's rate; after the queue ran dry the
// server plays on, and a write comes back to the level the queue had: its
// late part is dropped.
TEST_F(PulseServer, PlaysFromTheStartLevelThenOnAsAClock) {
    const auto buffer = PlayingBuffer(100);
    ASSERT_NE(buffer, nullptr);
    platform::SoundStream& stream = *buffer->Stream();
    std::uint32_t at = 0, cursor = 1;
    Write(*buffer, at, Tone(60));
    ASSERT_TRUE(buffer->GetCurrentPosition(cursor));
    EXPECT_EQ(cursor, at);

    std::this_thread::sleep_for(300ms);
    platform::SoundQueueLevel level = stream.Level();
    EXPECT_FALSE(level.Playing) << "below the start level";
    EXPECT_FALSE(level.Known) << "nothing went to the server yet";

    Write(*buffer, at, Tone(60)); // 120 ms: the newest 100 go and play
    level = stream.Level();
    EXPECT_TRUE(level.Playing);
    // Its first report, asked for at that look, comes within moments.
    ASSERT_TRUE(WaitFor([&] { return (level = stream.Level()).Known; }, 1s));
    // (the server may have taken its device's buffer from it already)
    EXPECT_GE(level.QueuedMs, 100 - platform_qt::PulseSoundDevice::RequestMs - 5);
    EXPECT_LE(level.QueuedMs, 100.5);
    ASSERT_TRUE(WaitFor([&] { return stream.Level().Underruns > 0; }, 3s)) << "the queue never ran dry";
    std::this_thread::sleep_for(200ms);
    level = stream.Level();
    EXPECT_EQ(level.Underruns, 1u);
    EXPECT_TRUE(level.Playing) << "it plays on";
    EXPECT_LT(level.QueuedMs, -150) << "the server reads on";

    // 500 ms written now: what is too late goes, and the queue holds the rest.
    const double behind = stream.Level().QueuedMs;
    const auto written = Clock::now();
    Write(*buffer, at, Tone(500));
    EXPECT_NEAR(QueuedSince(stream, written), 500 + behind, 10);
    EXPECT_EQ(stream.Level().Underruns, 1u);
}

TEST_F(PulseServer, AHeldStreamKeepsItsQueue) {
    const auto buffer = PlayingBuffer(20);
    ASSERT_NE(buffer, nullptr);
    platform::SoundStream& stream = *buffer->Stream();
    buffer->Stop();
    std::uint32_t at = 0;
    Write(*buffer, at, Tone(20));
    Write(*buffer, at, Tone(200));
    ASSERT_TRUE(WaitFor([&] { return stream.Level().Known; }, 2s));
    std::this_thread::sleep_for(400ms);
    EXPECT_NEAR(stream.Level().QueuedMs, 220, 10) << "a held stream played";
    EXPECT_FALSE(stream.Level().Playing);

    ASSERT_TRUE(buffer->Play());
    ASSERT_TRUE(WaitFor([&] { return stream.Level().QueuedMs < 100; }, 2s)) << "it did not play on";
}

} // namespace
