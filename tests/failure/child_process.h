#pragma once

// Running helper programs from a test: with extra environment, as another user, inside a
// private mount namespace, and killing them.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace plenwick::failure {

using TArgs = std::vector<std::string>;
using TEnv = std::vector<std::pair<std::string, std::string>>;

struct TResult {
    int code = -1;    // exit code, or -1 when a signal ended the child
    int signal = 0;   // the signal that ended it
    std::string out;  // standard output
    std::string err;  // standard error
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Names in `folder`, dot files included, sorted.
inline std::vector<std::string> ListFolder(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace detail {

// In the child: environment, standard streams, then the program. Only async-signal-safe
// calls would be strictly proper after fork(); the test process has a single thread.
[[noreturn]] inline void Exec(const TArgs& args, const TEnv& env, int out, int err) {
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    if (out >= 0) dup2(out, STDOUT_FILENO);
    if (err >= 0) dup2(err, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

inline void Decode(int status, TResult& result) {
    if (WIFEXITED(status)) result.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

}  // namespace detail

// Runs `args` to its end.
inline TResult RunToEnd(const TArgs& args, const TEnv& env = {}) {
    TResult result;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (!out || !err) return result;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) detail::Exec(args, env, fileno(out), fileno(err));
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) detail::Decode(status, result);
    auto slurp = [](std::FILE* file) {
        std::string text;
        std::rewind(file);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        std::fclose(file);
        return text;
    };
    result.out = slurp(out);
    result.err = slurp(err);
    return result;
}

// Starts `args` with its standard output on a pipe, whose reading end goes to `*readEnd`.
inline pid_t Start(const TArgs& args, const TEnv& env, int* readEnd) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) detail::Exec(args, env, pipeFds[1], -1);
    close(pipeFds[1]);
    *readEnd = pipeFds[0];
    return pid;
}

inline bool IsRoot() {
    return geteuid() == 0;
}

// The user the unprivileged runs switch to when the tests run as root.
inline constexpr uid_t kNobody = 65534;

// What runs a program as a user that file permissions apply to: "nobody" when the tests run
// as root, who ignores them; the tests' own user otherwise.
inline TArgs AsUnprivileged() {
    if (!IsRoot()) return {};
    return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

// What runs a program in a mount namespace of its own, where it may mount a file system that
// nobody else sees and that disappears with it.
inline TArgs InPrivateMounts() {
    if (IsRoot()) return {"unshare", "-m", "--propagation", "private"};
    return {"unshare", "-r", "-m", "--propagation", "private"};
}

// Hands `path` to the unprivileged user, when there is one to hand it to.
inline void GiveToUnprivileged(const std::filesystem::path& path) {
    if (IsRoot()) {
        [[maybe_unused]] const int ignored = lchown(path.c_str(), kNobody, kNobody);
    }
}

inline void SetMode(const std::filesystem::path& path, mode_t mode) {
    chmod(path.c_str(), mode);
}

}  // namespace plenwick::failure
