// The main function of every test program: GoogleTest's, run inside the
// program's own sandbox of user folders (test_sandbox.h), which goes with it
// at its end, also when a signal ends it (end_on_signal.h). Its windows use
// Qt's offscreen platform, unless QT_QPA_PLATFORM names another. Under CTest,
// a run whose every case skipped ends with the status CTest takes for a skip.
#include "platform/user_folders.h"
#include "support/end_on_signal.h"
#include "support/test_sandbox.h"

#include <cstdlib>
#include <gtest/gtest.h>

// Leaks inside the system's font library, which it makes when it builds its
// cache anew (as it does in a sandbox's empty cache folder), are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The status of a run whose every case skipped: the one QJ_TEST_SKIP_STATUS
// names, by which CTest tells a skipped case (qj_discover_tests), or 0, as
// when the program is run from a shell. A failure at the exit (a leak the
// sanitizer finds) still takes its place.
int SkippedStatus() {
    const char* status = std::getenv("QJ_TEST_SKIP_STATUS");
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    const bool allSkipped = run.skipped_test_count() > 0 && run.successful_test_count() == 0;
    return allSkipped && status ? std::atoi(status) : 0;
}

} // namespace

int main(int argc, char** argv) {
    // Before the sandbox changes the current folder: GoogleTest keeps it for
    // the report files it is asked to write.
    ::testing::InitGoogleTest(&argc, argv);
    test_support::TTestSandbox sandbox;
    // What falls back from TMPDIR to the system's temporary folder stays in the sandbox too.
    platform::SetSystemTemporaryFolder(sandbox.SystemTemporary());
    // Started from a shell or an IDE, no window reaches the desktop, nor a
    // case the user's clipboard: the offscreen platform's is the program's own.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    const test_support::TEndOnSignal endOnSignal([&sandbox] { sandbox.Remove(); });
    const int status = RUN_ALL_TESTS();
    sandbox.Remove(); // with the signals still watched: a signal now waits for it
    return status == 0 ? SkippedStatus() : status;
}
