// A test program that the tests of test programs start (test_program_test.cpp,
// run_whole_test.sh, ctest_verdict_test.sh). QJ_PROBE tells what its two cases
// do: "wait": one starts two children (one forked, one through QProcess), each
// `sleep 30`, and waits 30 s for an end; "fail": one fails; "skip": both skip;
// "leak": both skip, one after it leaked a block (which the leak checker finds
// at the exit); else one passes and one skips. With QJ_PROBE_REPORT it writes
// into that file, once it is ready (at the start, or with its children
// started), "sandbox PATH" and a line "child PID" for each child.
#include "fixtures/qt_app_environment.h"
#include "fixtures/qt_child_process.h"
#include "support/processes.h"

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string Mode() {
    const char* mode = std::getenv("QJ_PROBE");
    return mode ? mode : "";
}

// The report, written whole under another name and renamed into place.
void Report(const std::string& children = "") {
    const char* report = std::getenv("QJ_PROBE_REPORT");
    if (!report) return;
    {
        std::ofstream out(std::string(report) + ".part");
        out << "sandbox " << fs::path(std::getenv("HOME")).parent_path().string() << "\n" << children;
    }
    fs::rename(std::string(report) + ".part", report);
}

class ProbeEnvironment : public testing_qt::AppEnvironment<QCoreApplication> {
  public:
    void SetUp() override {
        AppEnvironment::SetUp();
        if (Mode() != "wait") Report();
    }
};
::testing::Environment* const Environment = ::testing::AddGlobalTestEnvironment(new ProbeEnvironment);

} // namespace

TEST(Probe, PassesUnlessAskedOtherwise) {
    if (Mode() == "leak") {
        char* volatile leaked = new char[64];
        leaked[0] = 1;
        GTEST_SKIP() << "asked to skip after a leak";
    }
    if (Mode() == "skip") GTEST_SKIP() << "asked to skip";
    EXPECT_NE(Mode(), "fail") << "asked to fail";
}

TEST(Probe, WaitsForTheEndWhenAsked) {
    if (Mode() != "wait") GTEST_SKIP() << "waits only when asked";
    QProcess qtChild;
    fixtures::EndWithTestProgram(qtChild);
    qtChild.start("/bin/sleep", {"30"});
    ASSERT_TRUE(qtChild.waitForStarted(10000));
    const pid_t forked = test_support::StartChild({"/bin/sleep", "30"});
    ASSERT_GT(forked, 0);
    Report("child " + std::to_string(qtChild.processId()) + "\nchild " + std::to_string(forked) + "\n");
    std::this_thread::sleep_for(std::chrono::seconds(30));
    ::kill(forked, SIGKILL);
    ::waitpid(forked, nullptr, 0);
}
