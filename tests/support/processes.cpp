#include "support/processes.h"

#include "support/end_on_signal.h"

#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/prctl.h>
#include <unistd.h>

extern char** environ;

namespace test_support {

std::optional<unsigned long long> StartTimeOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "PID (NAME) STATE PPID ...": the name may hold spaces and brackets; the
    // start time is the 22nd field, the 20th after the name.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string state, skipped;
    fields >> state;
    for (int i = 0; i < 18; ++i)
        fields >> skipped;
    unsigned long long start = 0;
    if (!(fields >> start) || state == "Z" || state == "X") return std::nullopt;
    return start;
}

void EndWithParent(pid_t parent) noexcept {
    // The parent may have gone before the request: the child is then another's.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
}

namespace {

// The program `name` names: itself when it holds a slash, else the first
// executable file of that name in a folder of PATH; "" when there is none.
std::string ProgramPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (std::size_t from = 0; from <= folders.size();) {
        const std::size_t to = std::min(folders.find(':', from), folders.size());
        const std::string candidate = (to > from ? folders.substr(from, to - from) : ".") + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        from = to + 1;
    }
    return {};
}

} // namespace

pid_t StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& output) {
    if (argv.empty()) return -1;
    const std::string program = ProgramPath(argv[0]);
    if (program.empty()) return -1;
    // Everything the child needs, made before the fork: after it the child
    // may only make async-signal-safe calls.
    std::vector<std::string> settings = env;
    for (char** e = environ; *e; ++e) {
        const std::string_view name(*e, std::strcspn(*e, "="));
        bool replaced = false;
        for (const std::string& s : env)
            replaced = replaced || (s.size() > name.size() && s.compare(0, name.size(), name) == 0 &&
                                    s[name.size()] == '=');
        if (!replaced) settings.emplace_back(*e);
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& s : settings)
        envp.push_back(const_cast<char*>(s.c_str()));
    envp.push_back(nullptr);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigset_t none;
    sigemptyset(&none);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    EndWithParent(parent);
    for (const int signal : EndSignals)
        ::sigaction(signal, &byDefault, nullptr);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!output.empty()) {
        const int file = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0 || ::dup2(file, STDERR_FILENO) < 0) ::_exit(127);
    }
    ::execve(program.c_str(), args.data(), envp.data());
    ::_exit(127);
}

} // namespace test_support
