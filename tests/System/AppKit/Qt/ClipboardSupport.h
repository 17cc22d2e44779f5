#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Eventually.h"
#include "tests/support/RunProcess.h"

extern char** environ;

namespace corvale::test {

// The X11 clipboard as another application sees it, through xclip.
struct Xclip {
    // One target of the CLIPBOARD selection; nullopt when xclip fails (no owner, no such target).
    static std::optional<std::string> read(const std::string& target) {
        auto run = runProcess({"/usr/bin/xclip", "-o", "-selection", "clipboard", "-t", target});
        if (run.status != 0) return std::nullopt;
        return run.out;
    }

    // Takes the selection with `file`'s bytes and holds it (xclip stays in the foreground);
    // end it with release().
    static pid_t hold(const std::filesystem::path& file) {
        return spawnQuietly({"/usr/bin/xclip", "-quiet", "-i", "-selection", "clipboard", file.string()});
    }

    // A program with no input and its output dropped; -1 when it cannot be started.
    static pid_t spawnQuietly(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    static void release(pid_t pid) {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
};

// The clipboard owners serving the pasteboards under `storeRoot`, by their command lines.
inline std::vector<pid_t> clipboardOwnerPids(const std::filesystem::path& storeRoot) {
    std::vector<pid_t> owners;
    DIR* proc = ::opendir("/proc");
    if (!proc) return owners;
    while (dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
        std::vector<std::string> args;
        for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
        if (args.size() < 2 || args[1] != "serve" ||
            std::filesystem::path(args[0]).filename() != "corvale-clipboard")
            continue;
        for (const auto& arg : args)
            if (arg == storeRoot.string()) owners.push_back(static_cast<pid_t>(std::atoi(e->d_name)));
    }
    ::closedir(proc);
    return owners;
}

inline int clipboardOwners(const std::filesystem::path& storeRoot) {
    return static_cast<int>(clipboardOwnerPids(storeRoot).size());
}

inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace corvale::test
