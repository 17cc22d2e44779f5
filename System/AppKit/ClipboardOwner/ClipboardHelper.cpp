/*
 * Turns the corvale-clipboard command line into one of three jobs on an X connection opened from
 * DISPLAY: serving a pasteboard store as the clipboard's owner, listing the targets on the
 * clipboard, or copying one target's bytes to standard output. runClipboardHelper checks the
 * subcommand and its argument count, opens the connection, and hands serve's options to serve,
 * which builds a ClipboardOwner::Setup and runs the owner until it stops. Malformed arguments exit
 * with 2, and a missing display or a failed read exits with 1.
 */
#include "System/AppKit/ClipboardOwner/ClipboardHelper.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/ClipboardOwner/ClipboardOwner.h"
#include "System/AppKit/ClipboardOwner/SelectionReader.h"
#include "System/AppKit/DesktopClipboard.h"

namespace sys {

namespace {

constexpr const char* kUsage =
    "usage: corvale-clipboard serve --pasteboard NAME --store FOLDER [--lock-fd N] [--writer-fd N]\n"
    "                               [--wait-for-writer]\n"
    "       corvale-clipboard types\n"
    "       corvale-clipboard read TARGET\n";

// Accepts only a whole decimal number from 0 to 1 << 20 (1048576): "7" gives 7, while "", "7x" and
// "-1" give nullopt.
std::optional<int> descriptor(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || value < 0 || value > 1 << 20) return std::nullopt;
    return static_cast<int>(value);
}

int serve(XConnection& x, const std::vector<std::string>& args, const std::string& display) {
    std::string pasteboard = "general", store;
    std::optional<int> lockFd;
    int writerFd = -1;
    bool waitForWriter = false;
    // Options come as name and value pairs, except the bare --wait-for-writer flag; a name at the
    // end with no value after it is a usage error.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--wait-for-writer") {
            waitForWriter = true;
            continue;
        }
        if (i + 1 >= args.size()) return std::fputs(kUsage, stderr), 2;
        const std::string& value = args[++i];
        if (option == "--pasteboard") {
            pasteboard = value;
        } else if (option == "--store") {
            store = value;
        } else if (option == "--lock-fd" || option == "--writer-fd") {
            auto fd = descriptor(value);
            if (!fd) return std::fputs(kUsage, stderr), 2;
            if (option == "--lock-fd") lockFd = *fd;
            else writerFd = *fd;
        } else {
            return std::fputs(kUsage, stderr), 2;
        }
    }
    if (store.empty()) return std::fputs(kUsage, stderr), 2;

    ClipboardOwner::Setup setup;
    setup.lockPath = DesktopClipboard::ownerLockPath(store, display);
    // A lock descriptor passed in is used as it stands; otherwise the lock at the store's path for
    // this display is taken here, and release() hands its descriptor over to setup.
    if (lockFd) {
        setup.lockFd = *lockFd;
    } else {
        FileDescriptor own = DesktopClipboard::takeOwnerLock(setup.lockPath);
        if (!own) return 0;  // another owner serves this display
        setup.lockFd = own.release();
    }
    setup.writerFd = writerFd;
    // Waiting for a writer only applies when a writer socket was given.
    setup.waitForWriter = waitForWriter && writerFd >= 0;
    ClipboardOwner owner(x, PasteboardStore(pasteboard, store), std::move(setup));
    return owner.run();
}

}  // namespace

int runClipboardHelper(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    // serve takes any options, types takes none, and read takes exactly one target.
    const bool known = args[0] == "serve" || (args[0] == "types" && args.size() == 1) ||
                       (args[0] == "read" && args.size() == 2);
    if (!known) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "corvale-clipboard: no X11 display (DISPLAY is not set)\n");
        return 1;
    }
    auto x = XConnection::open(display);
    if (!x) return 1;
    if (args[0] == "serve") return serve(*x, args, display);

    SelectionReader reader(*x);
    if (args[0] == "types") {
        auto targets = reader.targets();
        // When the clipboard gives no targets, nothing is printed and the exit status is still 0.
        if (targets)
            for (const auto& target : *targets) std::printf("%s\n", target.c_str());
        return 0;
    }
    auto bytes = reader.read(args[1]);
    if (!bytes) return 1;
    // Exits with 0 only if every byte reached standard output and the flush succeeded.
    return std::fwrite(bytes->data(), 1, bytes->size(), stdout) == bytes->size() && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace sys
