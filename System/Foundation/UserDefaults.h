#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "System/Foundation/Data.h"
#include "System/Foundation/Date.h"
#include "System/Foundation/PropertyList.h"
#include "System/Foundation/URL.h"

namespace sys {

// The user's settings of one domain, kept as a property list in the domain's container:
// `$XDG_DATA_HOME/Containers/<domain>/Data/Library/Preferences/<domain>.plist`.
//
// Reads answer the stored value, else the registered default. Writes change memory at once
// and reach the file shortly after, on a writer thread (synchronize() waits for them). The
// file belongs to a DefaultsStore: replaced atomically under a lock on a sibling ".lock"
// file, and merged: only the keys this instance changed are applied to what the file holds,
// so processes sharing a domain never lose each other's keys. A reader sees another
// process's committed changes on its next read. A corrupt file is moved aside and a fresh
// one begun. Safe to use from any thread.
class UserDefaults {
public:
    // The standard domain: the main bundle's identifier, else the process name.
    static UserDefaults& standard();
    // Flushes the standard instance and makes it start again: domain, file and registered
    // defaults are worked out anew at the next use (tests call it after changing HOME or the
    // main bundle). References to standard() stay valid.
    static void resetStandardUserDefaults();

    // A named domain (suite) with its own container. An empty name means the standard
    // domain. Throws sys::Error (NSCocoaErrorDomain, NSFileWriteInvalidFileNameError) for a
    // name that cannot be a file name ("/" inside, ".", "..").
    explicit UserDefaults(std::string suiteName);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    std::string domain() const;
    // The property-list file of the domain.
    URL fileURL() const;

    // The stored value, else the registered default, else nullopt.
    std::optional<PropertyList> objectForKey(const std::string& key) const;

    // Typed reads with the platform's conversions. Numbers: integers, reals (truncated),
    // booleans (0/1) and strings with a leading number ("12" -> 12); else 0.
    std::int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    // Booleans, non-zero numbers, and strings starting with Y, y, T, t or a digit 1-9 (after
    // blanks, a sign and leading zeros: "YES", "true", "1") are true; the rest false.
    bool boolForKey(const std::string& key) const;
    // A string, or a number written as text.
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<std::vector<std::string>> stringArrayForKey(const std::string& key) const;
    std::optional<Data> dataForKey(const std::string& key) const;
    // A stored path ("/..." or "~/...") gives a file URL, URL text gives that URL.
    std::optional<URL> urlForKey(const std::string& key) const;
    std::optional<Date> dateForKey(const std::string& key) const;
    std::optional<PlistArray> arrayForKey(const std::string& key) const;
    std::optional<PlistDictionary> dictionaryForKey(const std::string& key) const;

    // Stores a value; a null value removes the key. Throws sys::Error
    // (NSPropertyListWriteInvalidError) for a value the file cannot carry, storing nothing.
    void setObject(PropertyList value, const std::string& key);
    void setInteger(std::int64_t value, const std::string& key) { setObject(value, key); }
    void setBool(bool value, const std::string& key) { setObject(value, key); }
    void setDouble(double value, const std::string& key) { setObject(value, key); }
    void setString(std::string value, const std::string& key) { setObject(std::move(value), key); }
    void setData(Data value, const std::string& key) { setObject(std::move(value), key); }
    void setDate(Date value, const std::string& key) { setObject(value, key); }
    // A file URL is stored as its path, any other URL as its text; nullopt removes the key.
    void setURL(const std::optional<URL>& value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // Adds defaults that answer while nothing is stored; a key registered again takes the
    // newer value. Kept in memory only.
    void registerDefaults(const PlistDictionary& defaults);

    // Writes pending changes now and picks up other processes' changes. False when the file
    // could not be written (the changes stay pending and are tried again).
    bool synchronize();

    // Registered defaults overlaid with the stored values.
    PlistDictionary dictionaryRepresentation() const;
    // The stored values alone (the platform's persistent domain).
    PlistDictionary persistentDomain() const;

    // Called, on the thread that made the change, after a set, a removal, a registration, or
    // a read that picked up another process's change. Returns a token for removal.
    using Observer = std::function<void()>;
    std::uint64_t addObserver(Observer observer);
    void removeObserver(std::uint64_t token);

    struct State;  // shared with the writer thread

private:
    UserDefaults();  // the standard instance
    std::shared_ptr<State> state_;
};

}  // namespace sys
