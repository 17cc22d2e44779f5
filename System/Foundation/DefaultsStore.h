#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "System/Foundation/PropertyList.h"

struct stat;

namespace sys {

// The file behind one user-defaults domain, a binary property list that every process using
// the domain shares. UserDefaults sits on it with the typed API, the changes not yet written
// and the thread that writes them.
//
// A write takes an exclusive lock on the sibling "<file>.lock", reads the file again, applies
// only the changes it carries and replaces the file atomically and durably, so processes
// sharing a domain never lose each other's keys. A read goes back to the file only when it
// changed since this store last read or wrote it. A file that is not a property-list
// dictionary is renamed "<file>.corrupt-<UTC time>", with one line on stderr, and a fresh one
// begun. Other problems go to stderr once each, not at every retry. Safe from any thread.
class DefaultsStore {
public:
    // Keys changed and not yet written: a value, or nullopt for a removal.
    using Changes = std::map<std::string, std::optional<PropertyList>>;
    static void apply(PlistDictionary& values, const Changes& changes);

    explicit DefaultsStore(std::string path);
    DefaultsStore(const DefaultsStore&) = delete;
    DefaultsStore& operator=(const DefaultsStore&) = delete;

    const std::string& path() const { return path_; }

    // Reads the file again when it changed since it was last seen. True when that brought
    // values other than the ones known before (never at the first read).
    bool refresh();
    // A refresh, then the value of `key`, in one step: what a read of user defaults does.
    std::optional<PropertyList> refreshedValue(const std::string& key, bool* changed);
    // The file's values as last read or written.
    PlistDictionary values() const;

    // Writes the changes into the file, under its lock, over what the file holds now. False
    // when it could not: its folder cannot be made, it cannot be locked, or it cannot be
    // read first (writing over it would lose its keys). `external` tells whether the file
    // held values other processes wrote since this store last saw it.
    bool write(const Changes& changes, bool* external = nullptr);

private:
    // What tells one version of the file from another: an atomic replacement always brings
    // a new inode, and an edit in place changes the size or the times.
    struct Identity {
        bool present = false;
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
        std::int64_t changedSeconds = 0, changedNanoseconds = 0;
        static Identity of(const struct ::stat& st);
        bool operator==(const Identity&) const = default;
    };
    struct Reading;

    bool refreshLocked();
    Reading read() const;
    Reading recoverCorrupt() const;
    void moveAside(const std::string& problem) const;
    // A problem goes to stderr unless it is the one reported last; `mutex_` held.
    void report(const char* what, const std::string& problem);

    const std::string path_;
    const std::string lockPath_;

    mutable std::mutex mutex_;  // guards what follows
    bool loaded_ = false;
    Identity identity_;       // of the file values_ came from
    PlistDictionary values_;  // the file as last read or written
    std::string lastProblem_;
};

}  // namespace sys
