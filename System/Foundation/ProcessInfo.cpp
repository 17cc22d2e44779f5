/*
 * Answers questions about the process and the machine by reading Linux sources on every call: the
 * environ array, files under /proc, uname, os-release, sysconf and the scheduler's CPU affinity.
 * Nothing is cached, so each answer reflects the system at that moment. Most lookups fall back to
 * a fixed value such as an empty string, 0, 1, "localhost" or "Linux" when the system call fails.
 * Activities are passed straight through to ProcessActivity.
 */
#include "System/Foundation/ProcessInfo.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "System/Foundation/SecureRandom.h"

extern char** environ;

namespace sys {

namespace {

std::string readLink(const char* path) {
    std::string buffer(4096, '\0');
    // readlink adds no terminator and returns the byte count, so the buffer is cut to that length;
    // an error or empty link gives an empty string.
    ssize_t n = ::readlink(path, buffer.data(), buffer.size());
    if (n <= 0) return {};
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

// PRETTY_NAME of os-release, unquoted.
std::string distributionName() {
    // The first file holding a PRETTY_NAME line wins; the second is read only when the first is
    // missing or has none.
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            // rfind at position 0 is a starts-with test.
            if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
            std::string value = line.substr(12);
            // Quotes are removed only when the same quote opens and closes the value: "\"Debian
            // 12\"" becomes Debian 12.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

}  // namespace

ProcessInfo& ProcessInfo::processInfo() {
    static ProcessInfo info;
    return info;
}

std::map<std::string, std::string> ProcessInfo::environment() const {
    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        // An entry without '=' becomes a name with an empty value; emplace keeps the first of
        // duplicate names.
        if (eq == std::string::npos)
            env.emplace(entry, "");
        else
            env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return env;
}

std::vector<std::string> ProcessInfo::arguments() const {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
}

std::string ProcessInfo::processName() const {
    std::string exe = readLink("/proc/self/exe");
    constexpr std::string_view deleted = " (deleted)";
    // The kernel adds " (deleted)" to the link when the executable was removed after start; it is
    // dropped so the name stays the file's.
    if (exe.size() > deleted.size() && exe.ends_with(deleted))
        exe.resize(exe.size() - deleted.size());
    auto slash = exe.rfind('/');
    // A path ending in a slash, or a failed readlink, falls back to glibc's
    // program_invocation_short_name.
    if (slash != std::string::npos && slash + 1 < exe.size()) return exe.substr(slash + 1);
    return program_invocation_short_name;
}

int ProcessInfo::processIdentifier() const { return static_cast<int>(::getpid()); }

std::string ProcessInfo::hostName() const {
    char name[256] = {};
    // Passing one byte less than the zero-filled buffer keeps a terminator even when a long name
    // is cut.
    if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

std::string ProcessInfo::operatingSystemVersionString() const {
    struct utsname u {};
    std::string kernel = ::uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : "Linux";
    std::string distribution = distributionName();
    return distribution.empty() ? kernel : distribution + " (" + kernel + ")";
}

OperatingSystemVersion ProcessInfo::operatingSystemVersion() const {
    OperatingSystemVersion version;
    struct utsname u {};
    if (::uname(&u) != 0) return version;
    std::int64_t* parts[3] = {&version.majorVersion, &version.minorVersion, &version.patchVersion};
    const char* p = u.release;
    for (int i = 0; i < 3; ++i) {
        // Parsing stops at the first part that does not begin with a digit or is not followed by a
        // dot: "6.1.0-18-amd64" gives 6, 1, 0, and "5.15" leaves the patch at 0.
        if (*p < '0' || *p > '9') break;
        std::int64_t value = 0;
        while (*p >= '0' && *p <= '9' && value < 1000000000) value = value * 10 + (*p++ - '0');
        *parts[i] = value;
        if (*p != '.') break;
        ++p;
    }
    return version;
}

bool ProcessInfo::isOperatingSystemAtLeast(const OperatingSystemVersion& v) const {
    auto o = operatingSystemVersion();
    // Compared part by part, most significant first: 6.1.0 against 5.19.9 is decided by the major
    // version alone.
    if (o.majorVersion != v.majorVersion) return o.majorVersion > v.majorVersion;
    if (o.minorVersion != v.minorVersion) return o.minorVersion > v.minorVersion;
    return o.patchVersion >= v.patchVersion;
}

std::string ProcessInfo::globallyUniqueString() const {
    unsigned char b[16];
    SecureRandom::fill(b, sizeof b);
    // These bits mark the random bytes as a version-4 UUID; the text is 36 characters plus a
    // terminator, hence 37.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

double ProcessInfo::systemUptime() const {
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // CLOCK_MONOTONIC gives seconds and nanoseconds, joined into one double.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int ProcessInfo::processorCount() const {
    long n = ::sysconf(_SC_NPROCESSORS_CONF);
    // Counts configured processors, including offline ones, and never reports fewer than 1.
    return n > 0 ? static_cast<int>(n) : 1;
}

int ProcessInfo::activeProcessorCount() const {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts the CPUs this process may run on; when it cannot be read, the
    // online count is used instead.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

std::uint64_t ProcessInfo::physicalMemory() const {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 0;
    // Multiplied in 64 bits so a large page count times the page size does not overflow long
    // arithmetic.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}

std::shared_ptr<ProcessActivity> ProcessInfo::beginActivity(std::uint64_t options, const std::string& reason) {
    return ProcessActivity::begin(options, reason);
}

void ProcessInfo::endActivity(const std::shared_ptr<ProcessActivity>& activity) { ProcessActivity::end(activity); }

}  // namespace sys
