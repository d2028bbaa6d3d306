// A test program's end at the first SIGINT (Ctrl+C), SIGTERM, SIGHUP (the
// terminal went away) or SIGQUIT (Ctrl+\), whatever its cases are doing: a
// thread of its own runs the cleanup (the sandbox's removal) and then ends the
// program by that signal, within moments. The handler only writes the signal's
// number into a pipe, which that thread reads. A signal that the caller left
// ignored (nohup, a background job of a script) stays ignored.
//
// A case may install handlers of its own for a while (the program's own signal
// handling, which it tests) and put these back after; a signal meanwhile is
// that case's. A child forked from the test program, which has no such thread,
// takes the signal's default action.
#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace test_support {

inline constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

class TEndOnSignal {
  public:
    // One at a time.
    explicit TEndOnSignal(std::function<void()> cleanup);
    // Stops watching: the signals get their earlier actions back.
    ~TEndOnSignal();
    TEndOnSignal(const TEndOnSignal&) = delete;
    TEndOnSignal& operator=(const TEndOnSignal&) = delete;

  private:
    void Watch();

    std::function<void()> Cleanup;
    std::atomic<bool> Watching{false};
    std::thread Watcher;
};

} // namespace test_support
