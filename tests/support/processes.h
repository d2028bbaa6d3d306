// The processes of a test program: whether a process still runs (told apart
// from a later one that got its pid by its start time), and children that end
// with the test program however it ends, SIGKILL included.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

// When the process started (clock ticks after the boot), or nothing when no
// such process runs. A process that ended and waits to be reaped runs no more.
std::optional<unsigned long long> StartTimeOf(pid_t pid);

// Called in a child of the test program after fork() and before anything
// else (before exec too): the kernel kills the child with SIGKILL when the
// thread of `parent` that started it ends, and so when the test program ends,
// however it ends; a child whose parent has already gone ends at once.
// Async-signal-safe. A change of user clears it: call it after one.
void EndWithParent(pid_t parent) noexcept;

// Starts the program argv[0] (a path, or a name looked up in PATH) with these
// arguments, as a child that
// ends with the test program, in the test program's environment with the
// settings "NAME=value" of `env` added or in place of the test program's own,
// with the signals the test program ends on at their default actions, and
// with its standard output and error into the file `output` where one is
// named: its pid, or -1 (no such program).
pid_t StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                 const std::string& output = "");

} // namespace test_support
