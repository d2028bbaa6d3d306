// The tone check (e2e_sound_tone_check) run as the sound tests run it, on
// made-up recordings and records: what it takes for sound lost and judges by
// the one rule, what no hold-up excuses, and what it cannot judge.
#include "fixtures/temp_dir.h"
#include "support/processes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// The recording: 3 s at 48000 Hz from wall-clock second 1000, a tone of 39
// samples a period (19 sounding, 20 silent).
constexpr double Rate = 48000, Frequency = Rate / 39;
constexpr std::int16_t Sounding = -24576;
// Where something happens to it: the end of the sounding half-period of the
// period that begins at 1.5 s.
constexpr std::size_t Period = 39, AtPeriod = 72000 / Period, HalfEnd = AtPeriod * Period + 19;

std::vector<std::int16_t> Tone() {
    std::vector<std::int16_t> s(std::size_t(3 * Rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = i % Period < 19 ? Sounding : 0;
    return s;
}

// What is done to the tone at HalfEnd.
enum class Change { Dropout, CutShort, Pulse };
std::vector<std::int16_t> Changed(Change change) {
    std::vector<std::int16_t> s = Tone();
    const auto at = s.begin() + std::ptrdiff_t(HalfEnd);
    switch (change) {
    case Change::Dropout: // the last 4 samples of the half silent, the next period on time
        std::fill(at - 4, at, std::int16_t(0));
        break;
    case Change::CutShort: // the last 4 samples of the half gone: the tone goes on 4 samples early
        s.erase(at - 4, at);
        break;
    case Change::Pulse: // 3 sounding samples in the middle of the silent half after it
        std::fill(at + 8, at + 11, Sounding);
        break;
    }
    return s;
}

// The program's ticks held up 60 ms from 1001.4 with 40 ms queued, so 20 ms
// longer than the queue: within it the host held processor 3, which the
// program's thread was on, for 25 ms (of 8 processors: 3 ms on average).
const char* const HeldPace = "hold_up at=1001.400 ms=60.0 queued_ms=40.0\n";
const char* const HeldProbe = "# watching 8 processors\n"
                              "1001.405 25.0 3\n"
                              "# thread on processor 3 from 999.000 to 1003.500\n"
                              "# watched 998.000 1004.000\n";
const char* const QuietProbe = "# watching 8 processors\n"
                               "# thread on processor 3 from 999.000 to 1003.500\n"
                               "# watched 998.000 1004.000\n";
// The same as HeldProbe, with the machine paused for 20 s at 1001.2.
const char* const PausedProbe =
    "# watching 8 processors\n"
    "1001.405 25.0 3\n"
    "# thread on processor 3 from 999.000 to 1003.500\n"
    "# paused from 1001.200 to 1021.300: the wall clock went on 20.000 s against the monotonic clock\n"
    "# watched 998.000 1024.000\n";

struct Verdict {
    int Status = -1; // the exit status; -1 when it did not end by itself
    std::string Output;
};

class ToneCheck : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = Dir.File(name);
        std::ofstream(path) << text;
        return path;
    }
    std::string Write(const std::string& name, const std::vector<std::int16_t>& samples) const {
        const std::string path = Dir.File(name);
        std::ofstream out(path, std::ios::binary);
        for (const std::int16_t s : samples) {
            const auto u = static_cast<std::uint16_t>(s);
            out.put(char(u & 0xff)).put(char(u >> 8));
        }
        return path;
    }
    Verdict Run(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv{QJ_TONE_CHECK};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const std::string output = Dir.File("output.txt");
        const pid_t pid = test_support::StartChild(argv, {}, output);
        Verdict v;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) v.Status = WEXITSTATUS(status);
        std::ifstream in(output);
        v.Output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return v;
    }
    // The tone check on `recording` with the pace log and the probe's record given.
    Verdict Check(const std::vector<std::int16_t>& recording, const std::string& pace,
                  const std::string& probe) const {
        return Run({Write("tone.raw", recording), std::to_string(Rate), std::to_string(Frequency), "2",
                    "--start", "1000", "--pace", Write("tone.pace", pace), "--holdups",
                    Write("tone.holdups", probe)});
    }

    fixtures::TempDir Dir;
};

TEST_F(ToneCheck, SoundLostInPhaseIsAGapForTheRuleAndOnlySkippedSoundOrAPulseIsAFault) {
    struct Case {
        const char* Name;
        Change What;
        const char* Pace;
        const char* Probe;
        int Status;
        const char* Told; // in the output
    } const cases[] = {
        {"a dropout of 4 samples after a hold-up the host held the thread's processor in", Change::Dropout,
         HeldPace, HeldProbe, 0,
         "gap of 0.1 ms at 1.500 s (silence in half-periods of 15.0 sounding, 24.0 silent"},
        {"the same dropout with nothing that held the program", Change::Dropout, "", QuietProbe, 1,
         "FAIL: more than 0 gaps the rule does not excuse"},
        {"a sounding half-period cut short, the tone 4 samples early after it, after the same hold-up",
         Change::CutShort, HeldPace, HeldProbe, 1, "the tone's phase moved by -4.0 samples after them"},
        {"the sounding level inside a silent half-period, after the same hold-up", Change::Pulse, HeldPace,
         HeldProbe, 1, "the sounding level 3.0 samples where the tone is silent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Verdict v = Check(Changed(c.What), c.Pace, c.Probe);
        EXPECT_EQ(v.Status, c.Status) << v.Output;
        EXPECT_NE(v.Output.find(c.Told), std::string::npos) << v.Output;
        if (c.What != Change::Dropout) {
            EXPECT_NE(v.Output.find("FAIL: the tone jumps or holds a pulse"), std::string::npos) << v.Output;
        }
    }
}

TEST_F(ToneCheck, APauseOfTheMachineWhereItJudgesCannotBeJudged) {
    const Verdict tone = Check(Changed(Change::Dropout), "", PausedProbe);
    EXPECT_EQ(tone.Status, 2) << tone.Output;
    EXPECT_NE(tone.Output.find("the machine was paused between 1001.200 and 1021.300"), std::string::npos)
        << tone.Output;
    EXPECT_EQ(tone.Output.find("gap of"), std::string::npos) << tone.Output;

    const Verdict dry =
        Run({"--runs-dry", Write("dry.pace", "run_dry at=1001.460 missing_ms=20.0 target_ms=70.0\n"),
             "--holdups", Write("dry.holdups", PausedProbe)});
    EXPECT_EQ(dry.Status, 2) << dry.Output;
    EXPECT_NE(dry.Output.find("the machine was paused"), std::string::npos) << dry.Output;
    EXPECT_EQ(dry.Output.find("the program's own"), std::string::npos) << dry.Output;
}

} // namespace
