/*
 * Gives a test program its own HOME, XDG and TMPDIR folders under one root made by mkdtemp, whose
 * name carries the program's pid and start time, and deletes them again. The constructor first
 * clears the base folder of sandboxes whose named process no longer runs with that start time. It
 * then makes the root and its subfolders, exports the variables and enters the work folder.
 * Removal detaches mounts below the root, makes folders writable and deletes the tree, at most
 * once, under a mutex. Any setup failure prints the errno text and exits with status 2.
 */
#include "support/test_sandbox.h"

#include "support/processes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "test sandbox: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(2);
}

void MakeFolder(const std::string& path, mode_t mode = 0711) {
    // mkdir's mode is narrowed by the umask, so chmod then sets the exact bits asked for.
    if (::mkdir(path.c_str(), mode) != 0 || ::chmod(path.c_str(), mode) != 0) Fail("cannot make " + path);
}

void Set(const char* name, const std::string& value) {
    if (::setenv(name, value.c_str(), 1) != 0) Fail(std::string("cannot set ") + name);
}

constexpr std::string_view NameStart = "qj47r-test-run-";

// A path of /proc/self/mountinfo, whose spaces, tabs, newlines and
// backslashes are written in octal ("\040").
std::string MountPath(const std::string& field) {
    const auto octal = [&field](std::size_t at) {
        return at < field.size() && field[at] >= '0' && field[at] <= '7';
    };
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Only a backslash followed by three octal digits is decoded, e.g. "\040" gives
        // stoi("040", 8) = 32, a space, and i skips the three digits; any other backslash is kept
        // as it is.
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            path += char(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

// Detaches what is mounted inside the folder (a case mounts a small disc in a
// folder of its own): a folder that is a mount point cannot be removed.
void UnmountInside(const std::string& root) {
    std::error_code ec;
    // The trailing slash makes only paths strictly below the root match, not the root itself or a
    // sibling such as root + "x"; weakly_canonical lets the prefix match the resolved paths
    // mountinfo lists.
    const std::string inside = fs::weakly_canonical(root, ec).string() + "/";
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        // "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT ..."
        std::istringstream fields(line);
        std::string skipped, point;
        fields >> skipped >> skipped >> skipped >> skipped >> point;
        point = MountPath(point);
        // A lazy detach is used so a busy mount does not keep its folder; a failing unmount is
        // ignored and remove_all simply fails on that folder.
        if (point.rfind(inside, 0) == 0) ::umount2(point.c_str(), MNT_DETACH);
    }
}

// Removes the folder with everything in it, links not followed. Tests may
// leave read-only folders behind: made writable to be removed. A case still
// running (the program ends on a signal) may add files meanwhile: a few tries.
void RemoveTree(const std::string& root) {
    UnmountInside(root);
    std::error_code ec;
    // The loop stops early once the root is gone; symlink_status keeps a link put in the root's
    // place from being followed.
    for (int attempt = 0; attempt < 3 && fs::symlink_status(root, ec).type() == fs::file_type::directory;
         ++attempt) {
        // Owner rwx is added to every real subfolder so remove_all can delete their entries;
        // symbolic links are skipped so nothing outside the tree is changed.
        for (auto it =
                 fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
}

// The number at `at` in `name` up to a '-', which `at` is moved past.
std::optional<unsigned long long> NumberBeforeDash(const std::string& name, std::size_t& at) {
    const std::size_t dash = name.find('-', at);
    // Rejects a missing dash, an empty number or more than 20 digits, the length of the largest
    // 64-bit value.
    if (dash == std::string::npos || dash == at || dash - at > 20) return std::nullopt;
    unsigned long long value = 0;
    for (std::size_t i = at; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        value = value * 10 + unsigned(name[i] - '0');
    }
    at = dash + 1;
    return value;
}

} // namespace

std::string SandboxNamePrefix(pid_t pid, unsigned long long startTime) {
    // For pid 123 and start 456 this gives "qj47r-test-run-123-456-"; mkdtemp appends six more
    // characters.
    return std::string(NameStart) + std::to_string(pid) + "-" + std::to_string(startTime) + "-";
}

void RemoveEndedSandboxes(const std::string& base) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(base, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(NameStart, 0) != 0) continue;
        std::size_t at = NameStart.size();
        const auto pid = NumberBeforeDash(name, at);
        const auto start = NumberBeforeDash(name, at);
        // The name must end with exactly six characters after the second dash, the part mkdtemp
        // fills in, and the pid must fit a positive pid_t.
        if (!pid || !start || *pid == 0 || *pid > 0x7FFFFFFF || name.size() != at + 6) continue;
        struct stat st {};
        // lstat keeps a symbolic link from counting as a folder, and only this user's folders are
        // touched.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        // Comparing the start time as well as the pid tells the owning run from a later process
        // that was given the same pid.
        if (StartTimeOf(pid_t(*pid)) == start) continue; // its program runs
        RemoveTree(it->path().string());
    }
}

// Every folder from the root to `path` may be entered by other users.
static bool OthersMayEnter(const std::string& path) {
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec) return false;
    // Every folder from the resolved path up to the root needs the others' search bit, or another
    // user could not reach the sandbox.
    for (fs::path p = real;; p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_IXOTH)) return false;
        if (p == p.root_path()) return true;
    }
}

std::string SandboxBase() {
    const char* tmp = std::getenv("TMPDIR");
    struct stat st {};
    // An unset, empty or relative TMPDIR falls back to /tmp.
    if (tmp && *tmp == '/' && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode) &&
        ::access(tmp, W_OK | X_OK) == 0 && OthersMayEnter(tmp))
        return tmp;
    return "/tmp";
}

TTestSandbox::TTestSandbox() {
    const std::string base = SandboxBase();
    // Old sandboxes are cleared before this run's own is made, so the sweep never sees it.
    RemoveEndedSandboxes(base);
    const auto start = StartTimeOf(::getpid());
    if (!start) Fail("cannot read the start time of this process");
    std::string pattern = base + "/" + SandboxNamePrefix(::getpid(), *start) + "XXXXXX";
    // mkdtemp replaces the XXXXXX in the buffer itself, which is why pattern is passed writable
    // and read back.
    if (!::mkdtemp(pattern.data())) Fail("cannot make a folder in " + base);
    RootFolder = pattern;
    // 0711 lets other users enter folders whose names they know but not list them.
    if (::chmod(RootFolder.c_str(), 0711) != 0) Fail("cannot open " + RootFolder);

    const std::string home = RootFolder + "/home";
    for (const std::string& folder :
         {home, home + "/.config", home + "/.local", home + "/.local/state", home + "/.local/share",
          home + "/.cache", RootFolder + "/tmp", RootFolder + "/system-tmp", RootFolder + "/work"})
        MakeFolder(folder);
    MakeFolder(RootFolder + "/runtime", 0700); // as the XDG specification asks
    Set("HOME", home);
    Set("XDG_CONFIG_HOME", home + "/.config");
    Set("XDG_STATE_HOME", home + "/.local/state");
    Set("XDG_DATA_HOME", home + "/.local/share");
    Set("XDG_CACHE_HOME", home + "/.cache");
    Set("XDG_RUNTIME_DIR", RootFolder + "/runtime");
    Set("TMPDIR", RootFolder + "/tmp");
    // The current folder is changed last, once every folder exists, so relative paths used by the
    // cases land in work.
    if (::chdir((RootFolder + "/work").c_str()) != 0) Fail("cannot enter " + RootFolder + "/work");
}

TTestSandbox::~TTestSandbox() { Remove(); }

void TTestSandbox::Remove() {
    const std::lock_guard lock(Removing);
    if (Removed) return;
    RemoveTree(RootFolder);
    // The flag is set under the lock, so a call waiting on the mutex sees it and returns.
    Removed = true;
}

} // namespace test_support
