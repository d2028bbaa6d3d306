#include "support/end_on_signal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace test_support {

namespace {

int Pipe[2] = {-1, -1};
pid_t Owner = 0;
struct sigaction Previous[std::size(EndSignals)];
bool Installed[std::size(EndSignals)];

// Of C linkage, its name is the whole program's: one of its own.
extern "C" void TestProgramEndSignal(int signal) {
    const int saved = errno;
    if (::getpid() == Owner) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        // A full pipe already holds a signal: the program ends on that one.
        [[maybe_unused]] const ssize_t n = ::write(Pipe[1], &byte, 1);
    } else {
        // A forked child, with no thread to read the pipe: the default action.
        struct sigaction byDefault = {};
        byDefault.sa_handler = SIG_DFL;
        ::sigaction(signal, &byDefault, nullptr);
        ::raise(signal); // taken once this handler returns
    }
    errno = saved;
}

// Ends the whole program by the signal, as its default action would, but
// without a core dump (SIGQUIT's), so that the caller sees which signal it was.
[[noreturn]] void EndBy(int signal) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    // To this thread, which takes it before it goes on: sent to the process,
    // a signal whose action dumps core may wait for another thread a while.
    ::raise(signal);
    ::_exit(128 + signal); // not reached
}

} // namespace

TEndOnSignal::TEndOnSignal(std::function<void()> cleanup) : Cleanup(std::move(cleanup)) {
    if (Pipe[0] >= 0) std::abort();
    if (::pipe2(Pipe, O_CLOEXEC) != 0 || ::fcntl(Pipe[1], F_SETFL, O_NONBLOCK) != 0) {
        std::perror("test program: cannot make the signal pipe");
        std::exit(2);
    }
    Owner = ::getpid();
    Watcher = std::thread(&TEndOnSignal::Watch, this);
    // A case may fork at once (a body run as another user): the thread must
    // hold no lock by then. While it starts, the sanitizer's runtime takes its
    // allocator's locks, which a child would inherit taken and wait on for
    // good; once it waits in read() it holds none.
    Watching.wait(false);
    struct sigaction handler = {};
    handler.sa_handler = TestProgramEndSignal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(EndSignals); ++i) {
        ::sigaction(EndSignals[i], nullptr, &Previous[i]);
        Installed[i] = Previous[i].sa_handler != SIG_IGN;
        if (Installed[i]) ::sigaction(EndSignals[i], &handler, nullptr);
    }
}

TEndOnSignal::~TEndOnSignal() {
    // The earlier actions first: a signal from now on takes its own, and no
    // byte for the thread can follow the request to stop.
    for (std::size_t i = 0; i < std::size(EndSignals); ++i)
        if (Installed[i]) ::sigaction(EndSignals[i], &Previous[i], nullptr);
    const unsigned char stop = 0;
    while (::write(Pipe[1], &stop, 1) < 0 && errno == EINTR) {
    }
    Watcher.join();
    ::close(Pipe[0]);
    ::close(Pipe[1]);
    Pipe[0] = Pipe[1] = -1;
}

void TEndOnSignal::Watch() {
    unsigned char byte = 0;
    ssize_t n;
    Watching = true;
    Watching.notify_one();
    do
        n = ::read(Pipe[0], &byte, 1);
    while (n < 0 && errno == EINTR);
    if (n != 1 || byte == 0) return;
    const int signal = byte;
    std::fprintf(stderr, "\n%s: ended by SIG%s; its folders are removed\n", program_invocation_short_name,
                 sigabbrev_np(signal));
    // The case running meanwhile fails as its folders go: not worth telling.
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(nowhere, STDOUT_FILENO);
    ::dup2(nowhere, STDERR_FILENO);
    Cleanup();
    EndBy(signal);
}

} // namespace test_support
