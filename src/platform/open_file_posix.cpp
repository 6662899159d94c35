/*
 * Opens a file on POSIX systems by starting xdg-open as a child process and watching it for a
 * short while. The path is made absolute and checked first, then the child is spawned with its
 * input and output detached. A polling loop turns the child's end into a plain return or an
 * OpenFileError with a readable reason.
 */
#include "platform/open_file.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

// POSIX leaves it to the program to declare this variable. It is passed on so that xdg-open sees
// the same desktop session.
extern char** environ;

namespace velvane::platform {

namespace {

// xdg-open normally hands the file to the desktop and ends at once; some desktops run
// the program in its place. Past this wait the program is taken to have started.
constexpr auto kLongestWait = std::chrono::seconds(5);

// Ties the spawn actions to a scope, so they are destroyed also when an OpenFileError is thrown.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

std::string exit_reason(int status) {
    // Tested first because WEXITSTATUS means something only for a process that exited by itself.
    if (WIFSIGNALED(status)) return "xdg-open was stopped by signal " + std::to_string(WTERMSIG(status)) + ".";
    switch (WEXITSTATUS(status)) {
        case 2: return "xdg-open could not find or read the file.";
        case 3: return "no program to open files of this kind was found.";
        case 4: return "the program that opens files of this kind failed to start.";
        default: return "xdg-open ended with error status " + std::to_string(WEXITSTATUS(status)) + ".";
    }
}

}  // namespace

void open_with_associated_program(const std::filesystem::path& path) {
    std::error_code ec;
    // Absolute, so the path starts with '/' and is never taken for an option.
    const std::filesystem::path target = std::filesystem::absolute(path, ec);
    if (ec || !std::filesystem::exists(target, ec)) throw OpenFileError(path, "the file does not exist.");

    FileActions actions;
    // Keeps the child from reading this program's input or writing into its output; standard error
    // stays shared.
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    // Named strings, because argv needs writable characters that last through the spawn call.
    std::string argument = target.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // Searches PATH and returns the error number directly instead of setting errno.
    const int error = posix_spawnp(&pid, "xdg-open", actions.get(), nullptr, argv, environ);
    if (error == ENOENT) {
        throw OpenFileError(path, "the program xdg-open was not found. Install xdg-utils, or open the file yourself.");
    }
    if (error != 0) {
        throw OpenFileError(path, std::string("xdg-open could not be started: ") + std::strerror(error) + ".");
    }

    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    for (;;) {
        int status = 0;
        // With WNOHANG this gives 0 while the child still runs, so the loop sleeps and asks again:
        // at 20 ms a turn, about 250 times at most in 5 seconds.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
            throw OpenFileError(path, exit_reason(status));
        }
        if (done < 0 && errno != EINTR) return;  // reaped elsewhere: nothing more to learn
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace velvane::platform
