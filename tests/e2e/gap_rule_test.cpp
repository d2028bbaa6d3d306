// When a hold-up of the program's own ticks counts as the host's: the rule
// the timed sound tests excuse a run dry or a gap by.
#include "fixtures/gap_rule.h"

#include <gtest/gtest.h>

namespace {

namespace gap_rule = fixtures::gap_rule;

struct Case {
    const char* Name;
    std::vector<gap_rule::Span> Host;          // single hold-ups of the host, joined
    std::size_t Processors;                    // how many the probe watched
    std::vector<gap_rule::OnProcessor> Held;   // each processor's hold-ups
    std::vector<gap_rule::OnProcessor> Thread; // where the program's thread was
    double HoldUpMs, AheadMs;                  // the program's hold-up from 10 s, 60 ms queued
    bool Excused;                              // a run dry at its end has a cause
};

TEST(GapRule, AHoldUpOfTheProgramIsTheHostsWhereTheHostTookWhatItOutlastedTheQueueBy) {
    // clang-format off
    const Case cases[] = {
        {"one hold-up of the host over half of it", {{10.010, 10.050}}, 0, {}, {}, 80, 0, true},
        {"one over less than half of it", {{10.010, 10.030}}, 0, {}, {}, 80, 0, false},
        {"every processor held 22 ms, more than the 20 it outlasted the queue by",
         {}, 2, {{0, {10.000, 10.011}}, {0, {10.040, 10.051}}, {1, {10.020, 10.042}}}, {}, 80, 0, true},
        {"held 15 ms on average (one processor 30 ms, the other none)",
         {}, 2, {{0, {10.010, 10.040}}}, {}, 80, 0, false},
        {"held 24 ms each, half of it before the hold-up began",
         {}, 2, {{0, {9.988, 10.012}}, {1, {9.988, 10.012}}}, {}, 80, 0, false},
        {"held 20 ms each, the server taking 5 ms ahead",
         {}, 2, {{0, {10.010, 10.030}}, {1, {10.040, 10.060}}}, {}, 80, 5, false},
        {"held 20 ms each by a probe whose count of processors is not known",
         {}, 0, {{0, {10.010, 10.030}}, {1, {10.040, 10.060}}}, {}, 80, 0, false},
        {"the thread's processor held 11 ms, then the one it moved to 11.5 ms, of 8 processors",
         {}, 8, {{1, {10.010, 10.022}}, {2, {10.021, 10.033}}},
         {{1, {9.900, 10.021}}, {2, {10.0215, 10.100}}}, 80, 0, true},
        {"the same two processors held with the thread on another one",
         {}, 8, {{1, {10.010, 10.022}}, {2, {10.021, 10.033}}}, {{5, {9.900, 10.100}}}, 80, 0, false},
        {"the thread's processor held 22 ms, but 11 of them before the hold-up began",
         {}, 8, {{1, {9.989, 10.011}}}, {{1, {9.900, 10.100}}}, 80, 0, false},
        {"no hold-up at all", {}, 2, {}, {}, 80, 0, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        gap_rule::Causes causes;
        causes.Pace.HoldUps.push_back({10.0, c.HoldUpMs, 60});
        causes.AheadMs = c.AheadMs;
        causes.HoldUps =
            gap_rule::HeldByTheHost(c.Host, causes.Pace.HoldUps, {c.Processors, c.Held, c.Thread}, c.AheadMs);
        EXPECT_EQ(gap_rule::Judge(10.0 + c.HoldUpMs / 1000, 0, causes).Cause != nullptr, c.Excused);
    }
}

} // namespace
