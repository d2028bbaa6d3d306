// A body run in a child process (fixtures/child_run.h) comes back as what it
// returned, or as left out with the reason its setup reported; a child that
// ended any other way fails the case and says how, and a process the body
// left running with the report's pipe open does not hold the test up.
#include "fixtures/child_run.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

std::string Ready() { return ""; }

} // namespace

TEST(RunInChild, ComesBackAsItsBodyEndedAndFailsTheCaseOfAChildThatEndedOtherwise) {
    const struct {
        const char* What;
        std::function<std::string()> Setup;
        std::function<int()> Body;
        int Result;
        const char* Failure; // "" when none is raised
    } cases[] = {
        {"a body that returns 0", Ready, [] { return 0; }, 0, ""},
        {"a body that returns 5", Ready, [] { return 5; }, 5, ""},
        {"a setup that cannot be done",
         [] { return std::string("setuid(65534) failed: Operation not permitted"); }, [] { return 0; },
         fixtures::ChildLeftOut, ""},
        {"a body that aborts", Ready,
         [] {
             std::abort();
             return 0;
         },
         fixtures::ChildFailed, "the child process was killed by SIGABRT"},
        {"a body that is killed", Ready,
         [] {
             ::raise(SIGKILL);
             return 0;
         },
         fixtures::ChildFailed, "the child process was killed by SIGKILL"},
        {"a body that exits with a status of its own", Ready,
         [] {
             ::_exit(3);
             return 0;
         },
         fixtures::ChildFailed, "the child process exited with status 3, which its body never returned"},
        {"a body that exits with status 0 before its end", Ready,
         [] {
             ::_exit(0);
             return 1;
         },
         fixtures::ChildFailed, "the child process exited with status 0, which its body never returned"},
        {"a body that throws", Ready, []() -> int { throw std::runtime_error("the disc is gone"); },
         fixtures::ChildFailed, "the body of the child process threw: the disc is gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        int result = 0;
        if (*c.Failure) {
            EXPECT_NONFATAL_FAILURE(result = fixtures::RunInChild(c.Setup, c.Body), c.Failure);
        } else {
            result = fixtures::RunInChild(c.Setup, c.Body);
        }
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(fixtures::WhyLeftOut(result), c.Setup()); // the reason, or "" for a child that ran
    }
}

TEST(RunInChild, AProcessTheBodyLeftRunningDoesNotHoldTheTestUp) {
    const auto start = std::chrono::steady_clock::now();
    const int result = fixtures::RunInChild(Ready, [] {
        if (::fork() == 0) {
            // Holds the report's pipe, and nothing of the test program's output.
            const int nowhere = ::open("/dev/null", O_WRONLY);
            ::dup2(nowhere, STDOUT_FILENO);
            ::dup2(nowhere, STDERR_FILENO);
            std::this_thread::sleep_for(10s);
            ::_exit(0);
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}
