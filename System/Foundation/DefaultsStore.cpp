/*
 * Keeps one defaults file and an in-memory copy of its dictionary in step. refreshLocked compares
 * the file's stat identity with the one last seen and calls read only when they differ; a corrupt
 * reading goes to recoverCorrupt, which takes the file lock, reads again, moves the file aside and
 * writes an empty dictionary. write applies the changes to a copy of values_ taken under mutex_.
 * Then, holding only the file lock, it rereads the file, applies the same changes to what the file
 * holds and replaces it atomically. It takes mutex_ again only to install the merged values and
 * the new identity. report keeps lastProblem_, so a repeated failure prints once.
 */
#include "System/Foundation/DefaultsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "System/Foundation/Error.h"
#include "System/Foundation/FileDescriptor.h"
#include "System/Foundation/FileLock.h"
#include "System/Foundation/FileSupport.h"

namespace sys {

namespace {

// The part before the last slash, or "/" for a path with no slash or one directly under the root:
// "/a/b.plist" gives "/a", and "/b.plist" gives "/".
std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// The outcome of one read; status tells which fields mean anything. values is filled only on ok,
// identity on ok and on a corrupt file that was read, and problem on corrupt or unreadable.
struct DefaultsStore::Reading {
    // A default Reading is missing, which is what read returns when the file does not exist.
    enum class Status { missing, ok, corrupt, unreadable } status = Status::missing;
    PlistDictionary values;
    Identity identity;
    std::string problem;

    static Reading failed(Status status, std::string problem) {
        Reading r;
        r.status = status;
        r.problem = std::move(problem);
        return r;
    }
};

// Device and inode, size, and both times to the nanosecond all take part in equality; present
// marks that a file was seen, which tells a missing file from any real one.
DefaultsStore::Identity DefaultsStore::Identity::of(const struct ::stat& st) {
    Identity id;
    id.present = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modifiedSeconds = st.st_mtim.tv_sec;
    id.modifiedNanoseconds = st.st_mtim.tv_nsec;
    id.changedSeconds = st.st_ctim.tv_sec;
    id.changedNanoseconds = st.st_ctim.tv_nsec;
    return id;
}

// Changes are applied in key order; nullopt removes the key, and removing an absent key does
// nothing.
void DefaultsStore::apply(PlistDictionary& values, const Changes& changes) {
    for (const auto& [key, value] : changes) {
        if (value)
            values.insert_or_assign(key, *value);
        else
            values.erase(key);
    }
}

// The lock is taken on this separate file, whose inode stays the same while each write replaces
// the data file with a new one.
DefaultsStore::DefaultsStore(std::string path)
    : path_(std::move(path)), lockPath_(path_ + ".lock") {}

DefaultsStore::Reading DefaultsStore::read() const {
    using Status = Reading::Status;
    // Identity comes from fstat on this descriptor, not from the path, so it describes the very
    // file whose bytes are read even if a writer renames a new one into place meanwhile.
    FileDescriptor fd = FileDescriptor::open(path_, O_RDONLY);
    if (!fd) {
        // A missing file is no error; errno is still the one from the failed open.
        if (errno == ENOENT) return Reading();
        return Reading::failed(Status::unreadable, std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Reading::failed(Status::unreadable, std::strerror(errno));
    Reading r;
    r.identity = Identity::of(st);
    Data bytes;
    // A failed read counts as unreadable, not corrupt, so read errors never lead to moving the
    // file aside.
    if (!readAll(fd.get(), bytes)) return Reading::failed(Status::unreadable, std::strerror(errno));
    try {
        // A parse failure throws sys::Error and is taken as corrupt; a well-formed list whose root
        // is not a dictionary is corrupt too.
        auto list = PropertyList::read(bytes);
        if (auto dict = list.getIf<PlistDictionary>()) {
            r.values = std::move(*dict);
            r.status = Status::ok;
        } else {
            r.status = Status::corrupt;
            r.problem = "the list is not a dictionary";
        }
    } catch (const Error& e) {
        r.status = Status::corrupt;
        r.problem = e.localizedDescription();
    }
    return r;
}

// Keeps an unreadable file for the user to inspect, under a name no later run reuses.
void DefaultsStore::moveAside(const std::string& problem) const {
    // The stamp is the UTC time to the second: year, month and day, then "T", then hour, minute
    // and second, then "Z".
    std::time_t now = std::time(nullptr);
    struct tm utc {};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string aside = path_ + ".corrupt-" + stamp;
    struct stat st {};
    // lstat, so even a dangling link at a candidate name counts as taken; each taken name gets
    // "-2", "-3" and so on after the stamp.
    for (int n = 2; ::lstat(aside.c_str(), &st) == 0; ++n)
        aside = path_ + ".corrupt-" + stamp + "-" + std::to_string(n);
    // On failure the corrupt file stays at path_, and errno tells why.
    if (::rename(path_.c_str(), aside.c_str()) == 0) {
        std::fprintf(stderr,
                     "UserDefaults: %s could not be read (%s); kept it as %s and began a new one\n",
                     path_.c_str(), problem.c_str(), aside.c_str());
    } else {
        std::fprintf(stderr, "UserDefaults: %s could not be read (%s) nor moved aside (%s)\n",
                     path_.c_str(), problem.c_str(), std::strerror(errno));
    }
}

// Under the file lock, so no writer replaces the file meanwhile: a file still corrupt is
// moved aside and a fresh, empty one written.
DefaultsStore::Reading DefaultsStore::recoverCorrupt() const {
    // The lock is held in an optional so a failure to take it can be caught and turned into an
    // unreadable Reading; it is released on return.
    std::optional<FileLock> lock;
    try {
        lock.emplace(lockPath_, FileLock::Kind::exclusive);
    } catch (const Error& e) {
        return Reading::failed(Reading::Status::unreadable,
                               std::string("cannot lock: ") + std::strerror(static_cast<int>(e.code())));
    }
    // Reads again under the lock: another process may have written a good file since the first
    // read, and such a file is returned untouched.
    Reading r = read();
    if (r.status != Reading::Status::corrupt) return r;
    moveAside(r.problem);
    try {
        // The last read reports what the disk now holds: normally an empty dictionary with status
        // ok, or missing if writing failed after the move.
        Data empty = PropertyList(PlistDictionary{}).binaryData();
        replaceFileAtomically(path_, empty.bytes(), empty.count(), 0600, Durability::durable);
    } catch (const Error&) {
        // The next write makes the file.
    }
    return read();
}

void DefaultsStore::report(const char* what, const std::string& problem) {
    // The same problem as last time prints nothing; write clears lastProblem_ on success, so the
    // problem prints again if it comes back after a success.
    if (problem != lastProblem_)
        std::fprintf(stderr, "UserDefaults: cannot %s %s: %s\n", what, path_.c_str(),
                     problem.c_str());
    lastProblem_ = problem;
}

bool DefaultsStore::refresh() {
    std::lock_guard lock(mutex_);
    return refreshLocked();
}

std::optional<PropertyList> DefaultsStore::refreshedValue(const std::string& key, bool* changed) {
    // The refresh and the lookup share one hold of mutex_, so the value comes from the state that
    // changed describes; changed must not be null.
    std::lock_guard lock(mutex_);
    *changed = refreshLocked();
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    return std::nullopt;
}

// `mutex_` held.
bool DefaultsStore::refreshLocked() {
    // stat on the path is a cheap test for change; a missing file leaves now with present false,
    // and any other stat error keeps all state and returns false.
    struct stat st {};
    Identity now;
    if (::stat(path_.c_str(), &st) == 0)
        now = Identity::of(st);
    else if (errno != ENOENT)
        return false;
    // Before the first load the identities are not compared, so read always runs once and sets
    // loaded_.
    if (loaded_ && now == identity_) return false;
    Reading r = read();
    // A corrupt file gets one recovery attempt under the file lock, whose reading replaces the
    // first.
    if (r.status == Reading::Status::corrupt) r = recoverCorrupt();
    bool changed = false;
    switch (r.status) {
        case Reading::Status::missing:
            // A vanished file clears everything; it counts as a change only if values were known.
            changed = !values_.empty();
            values_.clear();
            identity_ = Identity();
            break;
        case Reading::Status::ok:
            // Whole dictionaries are compared, so a rewrite with equal values gives false although
            // the identity moved on.
            changed = values_ != r.values;
            values_ = std::move(r.values);
            identity_ = r.identity;
            break;
        case Reading::Status::unreadable:
        case Reading::Status::corrupt:
            // Keep what is known; a later change of the file brings another try.
            report("read", r.problem);
            // Recording the path's identity keeps the same broken file from being read at each
            // refresh; it is tried again only once its stat changes.
            identity_ = now;
            break;
    }
    // The first load never reports a change; later loads report one when the values differed.
    bool wasLoaded = loaded_;
    loaded_ = true;
    return wasLoaded && changed;
}

PlistDictionary DefaultsStore::values() const {
    // A copy taken under mutex_, which callers may keep while writes go on.
    std::lock_guard lock(mutex_);
    return values_;
}

bool DefaultsStore::write(const Changes& changes, bool* external) {
    // expected is what this store would hold after the changes if no one else had written; it is
    // compared with merged at the end.
    PlistDictionary expected;
    {
        std::lock_guard lock(mutex_);
        expected = values_;
    }
    apply(expected, changes);

    // The file work runs without `mutex_`, so reads go on meanwhile; the file lock keeps
    // other writers out.
    std::string problem;
    PlistDictionary merged;
    Identity written;
    std::optional<FileLock> fileLock;
    try {
        // The folder is made owner-only (0700) before locking, since the lock file lives in the
        // same folder.
        makeFolders(folderOf(path_), 0700);
    } catch (const Error& e) {
        problem = "cannot create its folder: " + e.localizedDescription();
    }
    if (problem.empty()) {
        try {
            fileLock.emplace(lockPath_, FileLock::Kind::exclusive);
        } catch (const Error& e) {
            problem = std::string("cannot lock it: ") + std::strerror(static_cast<int>(e.code()));
        }
    }
    // The file is reread and replaced only while the lock is held; without the lock, problem is
    // already set.
    if (fileLock) {
        Reading r = read();
        // A corrupt file is moved aside and treated as empty, so the new file holds just these
        // changes.
        if (r.status == Reading::Status::corrupt) {
            moveAside(r.problem);
            r.status = Reading::Status::missing;
            r.values.clear();
        }
        if (r.status == Reading::Status::unreadable) {
            // Writing over a file that could not be read would lose its keys.
            problem = "cannot read it first: " + r.problem;
        } else {
            merged = std::move(r.values);
            apply(merged, changes);
            try {
                // Written as a binary list, mode 0600 and durable, then stat'ed so identity_
                // matches this replacement and the next refresh does not reread it; if that stat
                // fails, written stays empty and the next refresh rereads.
                Data bytes = PropertyList(merged).binaryData();
                replaceFileAtomically(path_, bytes.bytes(), bytes.count(), 0600,
                                      Durability::durable);
                struct stat st {};
                if (::stat(path_.c_str(), &st) == 0) written = Identity::of(st);
            } catch (const Error& e) {
                problem = e.localizedDescription();
            }
        }
        // The file lock is dropped before mutex_ is taken, so write never waits for mutex_ while
        // holding the file lock.
        fileLock.reset();
    }

    std::lock_guard lock(mutex_);
    if (!problem.empty()) {
        report("save", problem);
        return false;
    }
    // Suppose the store knew {a:1}, the change sets b:2 and the file held {a:1, c:3]. Then merged
    // {a:1, b:2, c:3} differs from expected {a:1, b:2}, so external is true.
    if (external) *external = merged != expected;
    // values_ becomes the file as written, other processes' keys included.
    values_ = std::move(merged);
    identity_ = written;
    loaded_ = true;
    lastProblem_.clear();
    return true;
}

}  // namespace sys
