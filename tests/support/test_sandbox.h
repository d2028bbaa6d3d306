// The private folders a test program runs in. Made when the program starts,
// before its first case, and removed with everything in them when it ends:
// HOME, XDG_CONFIG_HOME, XDG_STATE_HOME, XDG_CACHE_HOME, XDG_DATA_HOME,
// XDG_RUNTIME_DIR and TMPDIR all name folders of its own, and its current
// folder is one too. Whatever the program or a library it runs writes to the
// user's folders lands there, so a test never reads, creates, changes or
// removes a file of the user's, and two runs share nothing, however they are
// started (from a shell, CTest or an IDE). Its folders may be entered by
// anyone who knows their names (cases run parts of themselves as another
// user), but only the program's user may list or change them.
//
// The folder's name holds its program's pid and start time; a program's start
// removes the sandboxes that runs which no longer run left behind (killed, or
// crashed), in the folder it makes its own in.
#pragma once

#include <mutex>
#include <string>
#include <sys/types.h>

namespace test_support {

class TTestSandbox {
  public:
    TTestSandbox();
    // Removes the folders, unless Remove did.
    ~TTestSandbox();
    TTestSandbox(const TTestSandbox&) = delete;
    TTestSandbox& operator=(const TTestSandbox&) = delete;

    // The folder that holds the others.
    const std::string& Root() const { return RootFolder; }
    // A folder that stands in for the system's temporary folder, /tmp.
    std::string SystemTemporary() const { return RootFolder + "/system-tmp"; }

    // Removes the folders with everything in them. Any thread may call it, at
    // any time; a second call waits for the first to finish and does nothing.
    void Remove();

  private:
    std::string RootFolder;
    std::mutex Removing;
    bool Removed = false;
};

// The folder the sandbox is made in: the caller's TMPDIR when it names a
// folder this user may write to and other users may reach (every folder on
// its path open to them, as cases run parts of themselves as another user),
// else /tmp.
std::string SandboxBase();

// The start of the name of a sandbox of the process with this pid and start
// time (processes.h), in SandboxBase().
std::string SandboxNamePrefix(pid_t pid, unsigned long long startTime);

// Removes every sandbox in `base` of this user whose program no longer runs.
// Leaves alone anything else: a sandbox whose program runs, another user's,
// a symbolic link, a file, a name that tells no program.
void RemoveEndedSandboxes(const std::string& base);

} // namespace test_support
