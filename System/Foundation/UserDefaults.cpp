#include "System/Foundation/UserDefaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/Container.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/FileSupport.h"
#include "System/Foundation/ProcessInfo.h"

namespace sys {

namespace {

// A key this process changed and has not yet written: a value, or nullopt for a removal.
using Changes = std::map<std::string, std::optional<PropertyList>>;

void applyChanges(PlistDictionary& values, const Changes& changes) {
    for (const auto& [key, value] : changes) {
        if (value)
            values.insert_or_assign(key, *value);
        else
            values.erase(key);
    }
}

// What tells one version of the file from another: an atomic replacement always brings a
// new inode, and an edit in place changes the size or the times.
struct FileIdentity {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};

    static FileIdentity of(const struct stat& st) {
        FileIdentity id;
        id.present = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.size = st.st_size;
        id.modified = st.st_mtim;
        id.changed = st.st_ctim;
        return id;
    }
    bool operator==(const FileIdentity& o) const {
        if (present != o.present) return false;
        if (!present) return true;
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

struct StoreRead {
    enum class Status { missing, ok, corrupt, unreadable } status = Status::missing;
    PlistDictionary values;
    FileIdentity identity;
    std::string problem;
};

StoreRead readStore(const std::string& path) {
    StoreRead r;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return r;
        r.status = StoreRead::Status::unreadable;
        r.problem = std::strerror(errno);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.status = StoreRead::Status::unreadable;
        r.problem = std::strerror(errno);
        ::close(fd);
        return r;
    }
    r.identity = FileIdentity::of(st);
    Data bytes;
    if (!readAll(fd, bytes)) {
        r.status = StoreRead::Status::unreadable;
        r.problem = std::strerror(errno);
        ::close(fd);
        return r;
    }
    ::close(fd);
    try {
        auto plist = PropertyList::read(bytes);
        if (auto dict = plist.getIf<PlistDictionary>()) {
            r.values = std::move(*dict);
            r.status = StoreRead::Status::ok;
        } else {
            r.status = StoreRead::Status::corrupt;
            r.problem = "the list is not a dictionary";
        }
    } catch (const Error& e) {
        r.status = StoreRead::Status::corrupt;
        r.problem = e.localizedDescription();
    }
    return r;
}

// An exclusive lock on the domain's lock file, held while the file is read, merged and
// replaced, so writers in different processes take turns.
class FileLock {
public:
    explicit FileLock(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd_ >= 0; }
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

bool makeFolders(const std::string& path) {
    std::size_t pos = 1;
    for (;;) {
        pos = path.find('/', pos);
        std::string prefix = path.substr(0, pos);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (pos == std::string::npos) return true;
        ++pos;
    }
}

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// Keeps an unreadable file for the user to inspect, under a name no later run reuses.
void moveAside(const std::string& path, const std::string& problem) {
    std::time_t now = std::time(nullptr);
    struct tm utc {};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string aside = path + ".corrupt-" + stamp;
    struct stat st {};
    for (int n = 2; ::lstat(aside.c_str(), &st) == 0; ++n)
        aside = path + ".corrupt-" + stamp + "-" + std::to_string(n);
    if (::rename(path.c_str(), aside.c_str()) == 0) {
        std::fprintf(stderr,
                     "UserDefaults: %s could not be read (%s); kept it as %s and began a new one\n",
                     path.c_str(), problem.c_str(), aside.c_str());
    } else {
        std::fprintf(stderr, "UserDefaults: %s could not be read (%s) nor moved aside (%s)\n",
                     path.c_str(), problem.c_str(), std::strerror(errno));
    }
}

// NSString's integerValue: blanks, a sign, digits; stops at the first other character;
// clamps on overflow.
std::int64_t leadingInteger(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        int digit = s[i] - '0';
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            return negative ? std::numeric_limits<std::int64_t>::min()
                            : std::numeric_limits<std::int64_t>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// NSString's doubleValue, independent of the C locale.
double leadingDouble(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && s[i] == '+') ++i;
    double value = 0;
    auto result = std::from_chars(s.data() + i, s.data() + s.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

// NSString's boolValue: after blanks, a sign and leading zeros, Y, y, T, t or 1-9 is true.
bool leadingBool(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string numberText(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

struct UserDefaults::State {
    std::mutex mutex;  // guards everything up to the writer's fields
    bool isStandard = false;
    std::string suiteName;
    bool configured = false;
    std::string domain;
    std::string path;
    std::string lockPath;

    bool loaded = false;
    FileIdentity identity;       // of the file fileValues came from
    PlistDictionary fileValues;  // the file as last read or written
    Changes inflight;            // being written now
    Changes pending;             // changed since
    PlistDictionary registered;
    std::string lastProblem;  // a failing write is reported once, not at every retry
    std::map<std::uint64_t, Observer> observers;
    std::uint64_t nextToken = 1;

    std::mutex flushMutex;  // one flush at a time; taken before `mutex`, never after
    std::condition_variable wake;
    bool flushRequested = false;
    bool stopping = false;
    std::thread writer;

    // Works out the domain and the file; `mutex` held.
    void configure() {
        if (configured) return;
        if (isStandard) {
            auto id = Bundle::main().bundleIdentifier();
            domain = id ? *id : ProcessInfo::processInfo().processName();
        } else {
            domain = suiteName;
        }
        URL container;
        try {
            container = containerDataURL(domain);
        } catch (const Error& e) {
            if (!isStandard) throw;
            // A bundle identifier that cannot name a folder: the domain falls back.
            std::fprintf(stderr, "UserDefaults: %s Using the process name as the domain.\n",
                         e.localizedDescription().c_str());
            domain = ProcessInfo::processInfo().processName();
            container = containerDataURL(domain);
        }
        path = container.path() + "/Library/Preferences/" + domain + ".plist";
        lockPath = path + ".lock";
        configured = true;
    }

    // Reads the file again when it changed since it was last seen; true when that brought
    // values another process wrote. `mutex` held.
    bool refresh() {
        configure();
        struct stat st {};
        FileIdentity now;
        if (::stat(path.c_str(), &st) == 0)
            now = FileIdentity::of(st);
        else if (errno != ENOENT)
            return false;
        if (loaded && now == identity) return false;
        StoreRead r = readStore(path);
        if (r.status == StoreRead::Status::corrupt) r = recoverCorrupt();
        PlistDictionary before = fileValues;
        switch (r.status) {
            case StoreRead::Status::missing:
                fileValues.clear();
                identity = FileIdentity();
                break;
            case StoreRead::Status::ok:
                fileValues = std::move(r.values);
                identity = r.identity;
                break;
            case StoreRead::Status::unreadable:
            case StoreRead::Status::corrupt:
                // Keep what is known; a later change of the file brings another try.
                if (r.problem != lastProblem)
                    std::fprintf(stderr, "UserDefaults: cannot read %s: %s\n", path.c_str(),
                                 r.problem.c_str());
                lastProblem = r.problem;
                identity = now;
                break;
        }
        bool wasLoaded = loaded;
        loaded = true;
        return wasLoaded && before != fileValues;
    }

    // Under the file lock, so no writer replaces the file meanwhile: a file still corrupt is
    // moved aside and a fresh, empty one written.
    StoreRead recoverCorrupt() {
        FileLock lock(lockPath);
        if (!lock.locked()) {
            StoreRead r;
            r.status = StoreRead::Status::unreadable;
            r.problem = std::string("cannot lock: ") + std::strerror(lock.error());
            return r;
        }
        StoreRead r = readStore(path);
        if (r.status != StoreRead::Status::corrupt) return r;
        moveAside(path, r.problem);
        try {
            Data empty = PropertyList(PlistDictionary{}).binaryData();
            writeFileAtomically(path, empty.bytes(), empty.count(), 0600);
        } catch (const Error&) {
            // The next write makes the file.
        }
        return readStore(path);
    }

    std::optional<PropertyList> lookup(const std::string& key) const {
        if (auto it = pending.find(key); it != pending.end()) return it->second;
        if (auto it = inflight.find(key); it != inflight.end()) return it->second;
        if (auto it = fileValues.find(key); it != fileValues.end()) return it->second;
        return std::nullopt;
    }

    PlistDictionary persistent() const {
        PlistDictionary values = fileValues;
        applyChanges(values, inflight);
        applyChanges(values, pending);
        return values;
    }

    // Records a change and wakes the writer; `mutex` held.
    void change(const std::string& key, std::optional<PropertyList> value) {
        configure();
        pending.insert_or_assign(key, std::move(value));
        flushRequested = true;
        if (!writer.joinable()) writer = std::thread([this] { writerLoop(); });
        wake.notify_all();
    }

    std::vector<Observer> observerList() {
        std::vector<Observer> list;
        for (const auto& [token, observer] : observers) list.push_back(observer);
        return list;
    }

    // Writes what is pending: under the file lock, re-read the file, apply this process's
    // changes to it, replace it atomically. False when it could not be written; the changes
    // then stay pending. Returns whether another process's values came in, via `external`.
    bool flush(bool* external = nullptr) {
        std::lock_guard flushLock(flushMutex);
        Changes batch;
        std::string file, lockFile;
        PlistDictionary expected;
        {
            std::lock_guard lock(mutex);
            configure();
            if (pending.empty()) return true;
            inflight = std::move(pending);
            pending.clear();
            batch = inflight;
            file = path;
            lockFile = lockPath;
            expected = fileValues;
            applyChanges(expected, batch);
        }
        std::string problem;
        PlistDictionary merged;
        FileIdentity written;
        if (!makeFolders(folderOf(file))) {
            problem = std::string("cannot create its folder: ") + std::strerror(errno);
        } else {
            FileLock lock(lockFile);
            if (!lock.locked()) {
                problem = std::string("cannot lock it: ") + std::strerror(lock.error());
            } else {
                StoreRead r = readStore(file);
                if (r.status == StoreRead::Status::corrupt) {
                    moveAside(file, r.problem);
                    r.status = StoreRead::Status::missing;
                    r.values.clear();
                }
                if (r.status == StoreRead::Status::unreadable) {
                    // Writing over a file that could not be read would lose its keys.
                    problem = "cannot read it first: " + r.problem;
                } else {
                    merged = std::move(r.values);
                    applyChanges(merged, batch);
                    try {
                        Data bytes = PropertyList(merged).binaryData();
                        writeFileAtomically(file, bytes.bytes(), bytes.count(), 0600);
                        struct stat st {};
                        if (::stat(file.c_str(), &st) == 0) written = FileIdentity::of(st);
                    } catch (const Error& e) {
                        problem = e.localizedDescription();
                    }
                }
            }
        }
        std::lock_guard lock(mutex);
        if (problem.empty()) {
            bool cameIn = merged != expected;
            fileValues = std::move(merged);
            identity = written;
            loaded = true;
            inflight.clear();
            lastProblem.clear();
            if (external) *external = cameIn;
            return true;
        }
        // Newer changes of the same keys win over the ones that failed.
        for (auto& [key, value] : inflight) pending.try_emplace(key, std::move(value));
        inflight.clear();
        if (problem != lastProblem)
            std::fprintf(stderr, "UserDefaults: cannot save %s: %s\n", file.c_str(),
                         problem.c_str());
        lastProblem = problem;
        return false;
    }

    void notify(const std::vector<Observer>& list) {
        for (const auto& observer : list) observer();
    }

    void writerLoop() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return flushRequested || stopping; });
            bool last = stopping;
            flushRequested = false;
            lock.unlock();
            bool external = false;
            bool ok = flush(&external);
            if (external) {
                std::vector<Observer> list;
                {
                    std::lock_guard guard(mutex);
                    list = observerList();
                }
                notify(list);
            }
            lock.lock();
            if (last) return;
            if (!ok) {
                // Try again in a while, or sooner when told to stop.
                wake.wait_for(lock, std::chrono::seconds(2), [this] { return stopping; });
                flushRequested = true;
            }
        }
    }

    void stopWriter() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (writer.joinable()) writer.join();
        flush();
    }
};

UserDefaults& UserDefaults::standard() {
    // Never destroyed: threads may still read settings while the process exits. Pending
    // changes are written by the exit handler instead.
    static UserDefaults* instance = [] {
        auto* d = new UserDefaults();
        // Only the write: observers may belong to objects already gone at exit.
        std::atexit([] { UserDefaults::standard().state_->flush(); });
        return d;
    }();
    return *instance;
}

void UserDefaults::resetStandardUserDefaults() {
    UserDefaults& d = standard();
    d.synchronize();
    State& s = *d.state_;
    std::lock_guard flushLock(s.flushMutex);
    std::lock_guard lock(s.mutex);
    s.configured = false;
    s.loaded = false;
    s.identity = FileIdentity();
    s.fileValues.clear();
    s.inflight.clear();
    s.pending.clear();
    s.registered.clear();
    s.lastProblem.clear();
}

UserDefaults::UserDefaults() : state_(std::make_shared<State>()) { state_->isStandard = true; }

UserDefaults::UserDefaults(std::string suiteName) : state_(std::make_shared<State>()) {
    if (suiteName.empty()) {
        state_->isStandard = true;
        return;
    }
    state_->suiteName = std::move(suiteName);
    std::lock_guard lock(state_->mutex);
    state_->configure();  // throws for a name that cannot be a folder
}

UserDefaults::~UserDefaults() { state_->stopWriter(); }

std::string UserDefaults::domain() const {
    std::lock_guard lock(state_->mutex);
    state_->configure();
    return state_->domain;
}

URL UserDefaults::fileURL() const {
    std::lock_guard lock(state_->mutex);
    state_->configure();
    return URL::fileURLWithPath(state_->path, false);
}

std::optional<PropertyList> UserDefaults::objectForKey(const std::string& key) const {
    std::optional<PropertyList> result;
    std::vector<Observer> list;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->refresh()) list = state_->observerList();
        result = state_->lookup(key);
        if (!result) {
            if (auto it = state_->registered.find(key); it != state_->registered.end())
                result = it->second;
        }
    }
    state_->notify(list);
    return result;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return 0;
    if (auto i = value->getIf<std::int64_t>()) return *i;
    if (auto d = value->getIf<double>()) {
        if (std::isnan(*d)) return 0;
        if (*d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
        if (*d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(*d);
    }
    if (auto b = value->getIf<bool>()) return *b ? 1 : 0;
    if (auto s = value->getIf<std::string>()) return leadingInteger(*s);
    return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return 0;
    if (auto d = value->asDouble()) return *d;
    if (auto b = value->getIf<bool>()) return *b ? 1 : 0;
    if (auto s = value->getIf<std::string>()) return leadingDouble(*s);
    return 0;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return false;
    if (auto b = value->getIf<bool>()) return *b;
    if (auto i = value->getIf<std::int64_t>()) return *i != 0;
    if (auto d = value->getIf<double>()) return *d != 0;
    if (auto s = value->getIf<std::string>()) return leadingBool(*s);
    return false;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return std::nullopt;
    if (auto s = value->getIf<std::string>()) return *s;
    if (auto i = value->getIf<std::int64_t>()) return std::to_string(*i);
    if (auto d = value->getIf<double>()) return numberText(*d);
    if (auto b = value->getIf<bool>()) return *b ? "1" : "0";
    return std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::stringArrayForKey(
    const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return std::nullopt;
    auto array = value->getIf<PlistArray>();
    if (!array) return std::nullopt;
    std::vector<std::string> strings;
    for (const auto& item : *array) {
        auto s = item.getIf<std::string>();
        if (!s) return std::nullopt;
        strings.push_back(*s);
    }
    return strings;
}

std::optional<Data> UserDefaults::dataForKey(const std::string& key) const {
    auto value = objectForKey(key);
    return value ? value->asData() : std::nullopt;
}

std::optional<URL> UserDefaults::urlForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return std::nullopt;
    auto s = value->getIf<std::string>();
    if (!s || s->empty()) return std::nullopt;
    if ((*s)[0] == '~' && (s->size() == 1 || (*s)[1] == '/'))
        return URL::fileURLWithPath(NSHomeDirectory() + s->substr(1));
    if ((*s)[0] == '/') return URL::fileURLWithPath(*s);
    auto url = URL::string(*s);
    if (url && !url->scheme().empty()) return url;
    return std::nullopt;
}

std::optional<Date> UserDefaults::dateForKey(const std::string& key) const {
    auto value = objectForKey(key);
    return value ? value->asDate() : std::nullopt;
}

std::optional<PlistArray> UserDefaults::arrayForKey(const std::string& key) const {
    auto value = objectForKey(key);
    return value ? value->asArray() : std::nullopt;
}

std::optional<PlistDictionary> UserDefaults::dictionaryForKey(const std::string& key) const {
    auto value = objectForKey(key);
    return value ? value->asDictionary() : std::nullopt;
}

void UserDefaults::setObject(PropertyList value, const std::string& key) {
    if (value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    // Refuse now what the file could not hold later: one such entry would block every write.
    value.validate();
    if (key.find('\0') != std::string::npos) {
        throw Error(NSCocoaErrorDomain, NSPropertyListWriteInvalidError,
                    {{NSLocalizedDescriptionKey,
                      "The property list couldn\u2019t be written: a key holds a NUL character."}});
    }
    std::vector<Observer> list;
    {
        std::lock_guard lock(state_->mutex);
        state_->change(key, std::move(value));
        list = state_->observerList();
    }
    state_->notify(list);
}

void UserDefaults::setURL(const std::optional<URL>& value, const std::string& key) {
    if (!value) {
        removeObjectForKey(key);
        return;
    }
    setObject(value->isFileURL() ? value->path() : value->absoluteString(), key);
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    std::vector<Observer> list;
    {
        std::lock_guard lock(state_->mutex);
        state_->change(key, std::nullopt);
        list = state_->observerList();
    }
    state_->notify(list);
}

void UserDefaults::registerDefaults(const PlistDictionary& defaults) {
    std::vector<Observer> list;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& [key, value] : defaults) {
            // A null default is no default.
            if (value.isNull())
                state_->registered.erase(key);
            else
                state_->registered.insert_or_assign(key, value);
        }
        list = state_->observerList();
    }
    state_->notify(list);
}

bool UserDefaults::synchronize() {
    bool external = false;
    bool ok = state_->flush(&external);
    std::vector<Observer> list;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->refresh() || external) list = state_->observerList();
    }
    state_->notify(list);
    return ok;
}

PlistDictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(state_->mutex);
    state_->refresh();
    PlistDictionary values = state_->registered;
    for (auto& [key, value] : state_->persistent()) values.insert_or_assign(key, std::move(value));
    return values;
}

PlistDictionary UserDefaults::persistentDomain() const {
    std::lock_guard lock(state_->mutex);
    state_->refresh();
    return state_->persistent();
}

std::uint64_t UserDefaults::addObserver(Observer observer) {
    std::lock_guard lock(state_->mutex);
    std::uint64_t token = state_->nextToken++;
    state_->observers.emplace(token, std::move(observer));
    return token;
}

void UserDefaults::removeObserver(std::uint64_t token) {
    std::lock_guard lock(state_->mutex);
    state_->observers.erase(token);
}

}  // namespace sys
