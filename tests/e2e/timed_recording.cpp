// Runs a recorder, a program that writes raw samples to its standard output
// (parec, pw-record), and copies what it writes to RAW; after every read, a
// line to TIMES: the wall-clock time the read returned (CLOCK_REALTIME
// seconds) and the bytes read so far. The times tell when the sound server
// handed the samples over, from which a script reckons the wall-clock time
// of the first sample. SIGTERM or SIGINT is passed on to the recorder, and
// what it wrote until it ended is kept. Exits 0 when the recorder was stopped
// so; 1 when it ended on its own before (a server gone: the recording is cut
// short), told on stderr with how it ended; 2 on bad arguments or when RAW
// or TIMES cannot be written.
// Usage: e2e_timed_recording RAW TIMES RECORDER [ARGUMENT...]
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

volatile sig_atomic_t recorder = 0;
volatile sig_atomic_t stopped = 0;

void PassOn(int) {
    stopped = 1;
    if (recorder > 0) kill(recorder, SIGTERM);
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s RAW TIMES RECORDER [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const int raw = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FILE* times = std::fopen(argv[2], "we");
    if (raw < 0 || !times) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], raw < 0 ? argv[1] : argv[2],
                     std::strerror(errno));
        return 2;
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        std::perror("pipe");
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = PassOn;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execvp(argv[3], argv + 3);
        std::fprintf(stderr, "%s: cannot run %s: %s\n", argv[0], argv[3], std::strerror(errno));
        _exit(127);
    }
    recorder = child;
    if (stopped) kill(child, SIGTERM); // a signal before the recorder was known
    close(pipeEnds[1]);

    static char buffer[1 << 16];
    bool endedOnItsOwn = false;
    unsigned long long total = 0;
    bool written = true;
    for (;;) {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            endedOnItsOwn = !stopped;
            break;
        }
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        total += static_cast<unsigned long long>(got);
        written = written && WriteAll(raw, buffer, static_cast<size_t>(got)) &&
                  std::fprintf(times, "%lld.%09ld %llu\n", static_cast<long long>(now.tv_sec), now.tv_nsec,
                               total) > 0 &&
                  std::fflush(times) == 0;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (close(raw) != 0 || std::fclose(times) != 0 || !written) {
        std::fprintf(stderr, "%s: cannot write the recording\n", argv[0]);
        return 2;
    }
    if (!endedOnItsOwn) return 0;
    if (WIFSIGNALED(status))
        std::fprintf(stderr, "%s: the recorder %s ended before it was stopped, killed by SIG%s\n", argv[0],
                     argv[3], sigabbrev_np(WTERMSIG(status)));
    else
        std::fprintf(stderr, "%s: the recorder %s ended before it was stopped, with status %d\n", argv[0],
                     argv[3], WEXITSTATUS(status));
    return 1;
}
