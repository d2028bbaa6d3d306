// A test program's start and end as a developer sees them, on a probe test
// program (probe_program.cpp): the first SIGINT, SIGTERM, SIGHUP or SIGQUIT
// ends it at once, by that signal, and takes its sandbox with it; its
// children never outlive it, however it ends (SIGKILL too); and a start
// removes the sandboxes that ended runs left behind, and only those.
#include "fixtures/temp_dir.h"
#include "support/end_on_signal.h"
#include "support/processes.h"
#include "support/test_sandbox.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string Describe(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("ended by SIG") + sigabbrev_np(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

// A probe started with its temporary folder `base` and QJ_PROBE `mode`.
class Probe {
  public:
    Probe(const fs::path& base, const std::string& mode)
        : Pid(test_support::StartChild(
              {QJ_SUPPORT_PROBE, "--gtest_brief=1"},
              {"TMPDIR=" + base.string(), "QJ_PROBE=" + mode, "QJ_PROBE_REPORT=" + Reports.File("report")},
              Reports.File("output"))) {}
    ~Probe() {
        if (Pid > 0 && !Status) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Waits (at most 20 s) for its report: its sandbox and children.
    bool WaitForReport() {
        const auto until = Clock::now() + 20s;
        while (!fs::exists(Reports.File("report"))) {
            if (Clock::now() > until || (WaitForEnd(10ms) && !fs::exists(Reports.File("report"))))
                return false;
        }
        std::ifstream in(Reports.File("report"));
        for (std::string what, value; in >> what >> value;) {
            if (what == "sandbox") Sandbox = value;
            const pid_t child = what == "child" ? pid_t(std::stol(value)) : 0;
            if (const auto start = test_support::StartTimeOf(child); child > 0 && start)
                Children.emplace_back(child, *start);
        }
        return !Sandbox.empty();
    }
    // Its wait status once it ended within `limit`.
    std::optional<int> WaitForEnd(Clock::duration limit) {
        const auto until = Clock::now() + limit;
        for (int status = 0; !Status; std::this_thread::sleep_for(5ms)) {
            if (::waitpid(Pid, &status, WNOHANG) == Pid)
                Status = status;
            else if (Clock::now() > until)
                break;
        }
        return Status;
    }
    // Whether every child it reported has ended, within a second.
    bool ChildrenEnded() const {
        const auto until = Clock::now() + 1s;
        for (const auto& [pid, start] : Children) {
            while (test_support::StartTimeOf(pid) == start) {
                if (Clock::now() > until) return false;
                std::this_thread::sleep_for(5ms);
            }
        }
        return true;
    }

    const fixtures::TempDir Reports;
    const pid_t Pid;
    std::string Sandbox;
    std::vector<std::pair<pid_t, unsigned long long>> Children;

  private:
    std::optional<int> Status;
};

// A temporary folder that other users may enter, as a test program's base
// must be (parts of some cases run as another user).
struct OpenBase : fixtures::TempDir {
    OpenBase() {
        fs::permissions(Path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
};

} // namespace

TEST(TestProgramEnd, TheFirstSignalEndsItAtOnceByThatSignalWithItsSandboxAndChildren) {
    const OpenBase base;
    std::vector<std::unique_ptr<Probe>> probes;
    for (std::size_t i = 0; i < std::size(test_support::EndSignals); ++i)
        probes.push_back(std::make_unique<Probe>(base.Path, "wait"));
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const int signal = test_support::EndSignals[i];
        Probe& probe = *probes[i];
        SCOPED_TRACE(std::string("SIG") + sigabbrev_np(signal));
        ASSERT_TRUE(probe.WaitForReport());
        EXPECT_EQ(fs::path(probe.Sandbox).parent_path(), base.Path);
        ASSERT_TRUE(fs::is_directory(probe.Sandbox));
        ASSERT_EQ(probe.Children.size(), 2u) << "the probe started its children";

        const auto sent = Clock::now();
        ::kill(probe.Pid, signal);
        const std::optional<int> status = probe.WaitForEnd(5s);
        ASSERT_TRUE(status) << "the probe runs on after the signal";
        EXPECT_LT(Clock::now() - sent, 1s);
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << Describe(*status);
        EXPECT_FALSE(fs::exists(probe.Sandbox));
        EXPECT_TRUE(probe.ChildrenEnded());
    }
}

TEST(TestProgramEnd, AKilledRunLeavesNoChildAndTheNextStartRemovesItsSandbox) {
    const OpenBase base;
    Probe running(base.Path, "wait"), killed(base.Path, "wait");
    ASSERT_TRUE(running.WaitForReport());
    ASSERT_TRUE(killed.WaitForReport());
    ASSERT_EQ(killed.Children.size(), 2u);
    ::kill(killed.Pid, SIGKILL);
    ASSERT_TRUE(killed.WaitForEnd(5s));
    EXPECT_TRUE(killed.ChildrenEnded());
    ASSERT_TRUE(fs::exists(killed.Sandbox)) << "nothing removed the killed run's sandbox";

    Probe next(base.Path, "");
    ASSERT_TRUE(next.WaitForReport());
    EXPECT_FALSE(fs::exists(killed.Sandbox));
    EXPECT_TRUE(fs::exists(running.Sandbox)) << "the sandbox of a run that runs on went";
    const std::optional<int> status = next.WaitForEnd(20s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Describe(*status);
    EXPECT_FALSE(fs::exists(next.Sandbox));
}

// Each entry of a temporary folder, as a start finds it there.
// The caller's TMPDIR holds the sandbox where other users may reach it; one
// that they may not enter (a folder of mode 0700, or one inside such a
// folder, as a root user's home is) is passed over for /tmp.
TEST(TestProgramSandbox, ATemporaryFolderOthersMayNotEnterIsPassedOverForTmp) {
    const fixtures::TempDir closed; // made with mode 0700
    const fs::path inside = closed.Path / "open";
    fs::create_directory(inside);
    fs::permissions(inside, fs::perms::all);
    for (const fs::path& base : {closed.Path, inside}) {
        SCOPED_TRACE(base.string());
        Probe probe(base, "");
        ASSERT_TRUE(probe.WaitForReport());
        EXPECT_EQ(fs::path(probe.Sandbox).parent_path(), "/tmp");
        const std::optional<int> status = probe.WaitForEnd(20s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Describe(*status);
    }
}

TEST(EndedSandboxes, OnlyThoseOfThisUsersRunsThatEndedGo) {
    const pid_t self = ::getpid();
    const unsigned long long start = test_support::StartTimeOf(self).value();
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const auto run = [](pid_t pid, unsigned long long started, const char* rest) {
        return test_support::SandboxNamePrefix(pid, started) + rest;
    };
    enum Kind { Folder, OtherUsersFolder, File, Link };
    const struct {
        const char* What;
        std::string Name;
        Kind Is;
        bool Goes;
    } entries[] = {
        {"a run that ended", run(ended, 1, "Aa1Bb2"), Folder, true},
        {"a run whose pid a later process took", run(self, start + 1, "Cc3Dd4"), Folder, true},
        {"this run", run(self, start, "Ee5Ff6"), Folder, false},
        {"another user's run that ended", run(ended, 1, "Gg7Hh8"), OtherUsersFolder, false},
        {"a link named as a run that ended", run(ended, 1, "Ii9Jj0"), Link, false},
        {"a file named as a run that ended", run(ended, 1, "KkLlMm"), File, false},
        {"a name that tells no run", "qj47r-test-run-NnOoPp", Folder, false},
        {"a pid that is no number", "qj47r-test-run-1x-1-QqRrSs", Folder, false},
    };
    const fixtures::TempDir base, elsewhere;
    const fs::path target = elsewhere.Path / "target";
    fs::create_directories(target / "inside");
    for (const auto& e : entries) {
        const fs::path path = base.Path / e.Name;
        if (e.Is == Link) {
            fs::create_directory_symlink(target, path);
        } else if (e.Is == File) {
            std::ofstream(path) << "a file";
        } else {
            // With a read-only folder inside, as cases leave them.
            fs::create_directories(path / "home" / "read-only");
            std::ofstream(path / "home" / "read-only" / "file") << "x";
            fs::permissions(path / "home" / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
            if (e.Is == OtherUsersFolder && ::geteuid() == 0) {
                ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
            }
        }
    }

    // A small disc mounted in the ended run's folder (where the right to mount
    // one is had), as a case mounts one.
    const fs::path disc = base.Path / entries[0].Name / "home" / "disc";
    fs::create_directory(disc);
    const bool mounted = ::mount("qj47r-test", disc.c_str(), "tmpfs", 0, "size=65536") == 0;

    test_support::RemoveEndedSandboxes(base.Path.string());

    for (const auto& e : entries) {
        SCOPED_TRACE(e.What);
        if (e.Is == OtherUsersFolder && ::geteuid() != 0) continue; // the folder was this user's
        EXPECT_EQ(!fs::exists(fs::symlink_status(base.Path / e.Name)), e.Goes);
    }
    EXPECT_TRUE(fs::is_directory(target / "inside")) << "the link was followed";
    if (mounted) {
        EXPECT_FALSE(fs::exists(disc)) << "the mounted disc kept its folder";
    }
}
