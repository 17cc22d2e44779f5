/*
 * Keeps key-value settings for one domain in a property-list file through a DefaultsStore, holding
 * unwritten changes in memory until a background thread writes them. Each instance owns a State
 * shared by all its methods. A read looks in the pending changes, then in the batch being written,
 * then in the store, and last in the registered defaults. A write goes into pending and wakes the
 * writer, which moves the changes to inflight and writes them while the mutex is free; flushMutex
 * is always taken before mutex. Observers are gathered under the mutex and called after it is
 * released, whenever a change is made here or another process's values come in.
 */
#include "System/Foundation/UserDefaults.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/Container.h"
#include "System/Foundation/DefaultsStore.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/ProcessInfo.h"

namespace sys {

namespace {

// NSString's integerValue: blanks, a sign, digits; stops at the first other character;
// clamps on overflow.
std::int64_t leadingInteger(const std::string& s) {
    // Leading blanks are skipped: "  -12abc" gives -12, "abc" gives 0.
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        int digit = s[i] - '0';
        // Checks before multiplying that value*10+digit stays within int64: "9223372036854775808"
        // returns the maximum and its negative form the minimum, which -value could not reach.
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
    // std::from_chars takes neither blanks nor a leading plus, so both are skipped here, while it
    // handles a minus itself; "  +2.5kg" gives 2.5, and text with no number gives 0.
    if (i < s.size() && s[i] == '+') ++i;
    double value = 0;
    auto result = std::from_chars(s.data() + i, s.data() + s.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

// NSString's boolValue: after blanks, a sign and leading zeros, Y, y, T, t or 1-9 is true.
bool leadingBool(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    // "-007" reaches '7' and is true; "0", "00" or an empty string run out and are false; "no" is
    // false.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string numberText(double value) {
    char buffer[64];
    // to_chars writes the shortest text that reads back to the same double, regardless of locale:
    // 2.5 gives "2.5", 1e21 gives "1e+21".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

struct UserDefaults::State {
    using Changes = DefaultsStore::Changes;

    std::mutex mutex;  // guards everything up to the writer's fields
    bool isStandard = false;
    std::string suiteName;
    // Set once configure has succeeded; cleared by resetStandardUserDefaults so that the domain is
    // worked out again.
    bool configured = false;
    std::string domain;
    std::shared_ptr<DefaultsStore> store;

    Changes inflight;  // being written now
    Changes pending;   // changed since
    // Fallbacks from registerDefaults, which are never written to the file.
    PlistDictionary registered;
    // Keyed by the token addObserver returns; since tokens only grow, the map keeps observers in
    // registration order.
    std::map<std::uint64_t, Observer> observers;
    std::uint64_t nextToken = 1;

    std::mutex flushMutex;  // one flush at a time; taken before `mutex`, never after
    std::condition_variable wake;
    bool flushRequested = false;
    bool stopping = false;
    std::thread writer;

    // Works out the domain and its store; `mutex` held.
    void configure() {
        // Called at the start of each access through the state; after the first success it returns
        // at once.
        if (configured) return;
        if (isStandard) {
            // The standard domain is the bundle identifier, or the process name when there is
            // none.
            auto id = Bundle::main().bundleIdentifier();
            domain = id ? *id : ProcessInfo::processInfo().processName();
        } else {
            domain = suiteName;
        }
        // The store makes its folder when it first writes; a read makes nothing.
        std::string container;
        try {
            container = containerDataPath(domain);
        } catch (const Error& e) {
            // For a suite, a name that cannot be a folder is the caller's error and propagates.
            if (!isStandard) throw;
            // A bundle identifier that cannot name a folder: the domain falls back.
            std::fprintf(stderr, "UserDefaults: %s Using the process name as the domain.\n",
                         e.localizedDescription().c_str());
            domain = ProcessInfo::processInfo().processName();
            container = containerDataPath(domain);
        }
        // For domain "a.b" the file is "<container>/Library/Preferences/a.b.plist".
        store = std::make_shared<DefaultsStore>(container + "/Library/Preferences/" +
                                                domain + ".plist");
        // Set only after the store exists, so a throw leaves it false and the next call tries
        // again.
        configured = true;
    }

    // Picks up another process's changes; true when some came in. `mutex` held.
    bool refresh() {
        configure();
        return store->refresh();
    }

    // This process's latest value of `key`, picking up another process's changes on the way;
    // `changed` tells whether some came in. `mutex` held.
    std::optional<PropertyList> lookup(const std::string& key, bool* changed) {
        configure();
        Changes::const_iterator mine;
        // A key changed here but not yet written answers from memory, so a read right after a set
        // sees it; a nullopt entry is a removal and yields nullopt, letting objectForKey fall back
        // to a registered default.
        if ((mine = pending.find(key)) != pending.end() ||
            (mine = inflight.find(key)) != inflight.end()) {
            *changed = store->refresh();
            return mine->second;
        }
        return store->refreshedValue(key, changed);
    }

    PlistDictionary persistent() const {
        // Newest wins: the file's values, then the batch being written, then the changes made
        // since.
        PlistDictionary values = store->values();
        DefaultsStore::apply(values, inflight);
        DefaultsStore::apply(values, pending);
        return values;
    }

    // Records a change and wakes the writer; `mutex` held.
    void change(const std::string& key, std::optional<PropertyList> value) {
        configure();
        pending.insert_or_assign(key, std::move(value));
        flushRequested = true;
        // The writer thread starts with the first change and uses this State, which lives until
        // the destructor's stopWriter has joined the thread.
        if (!writer.joinable()) writer = std::thread([this] { writerLoop(); });
        wake.notify_all();
    }

    std::vector<Observer> observerList() {
        std::vector<Observer> list;
        for (const auto& [token, observer] : observers) list.push_back(observer);
        return list;
    }

    // Writes what is pending through the store. False when it could not be written; the
    // changes then stay pending. Returns whether another process's values came in, via
    // `external`.
    bool flush(bool* external = nullptr) {
        // Holding flushMutex across the write keeps two flushes from writing their batches out of
        // order.
        std::lock_guard flushLock(flushMutex);
        Changes batch;
        std::shared_ptr<DefaultsStore> target;
        {
            std::lock_guard lock(mutex);
            configure();
            if (pending.empty()) return true;
            // pending is cleared after the move, since a moved-from map has no guaranteed
            // contents.
            inflight = std::move(pending);
            pending.clear();
            // The batch is a copy, so lookup can keep answering from inflight while the write runs
            // without the mutex.
            batch = inflight;
            target = store;
        }
        bool written = target->write(batch, external);
        std::lock_guard lock(mutex);
        if (!written) {
            // Newer changes of the same keys win over the ones that failed.
            for (auto& [key, value] : inflight) pending.try_emplace(key, std::move(value));
        }
        inflight.clear();
        return written;
    }

    void notify(const std::vector<Observer>& list) {
        for (const auto& observer : list) observer();
    }

    void writerLoop() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return flushRequested || stopping; });
            // Read before flushing: a stop that arrives during the flush makes the loop run once
            // more, so changes made meanwhile are written before it returns.
            bool last = stopping;
            flushRequested = false;
            lock.unlock();
            bool external = false;
            // The mutex is released around the flush, because flush takes flushMutex first and
            // then mutex.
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
        // Runs on the caller's thread and writes anything set after the writer's last pass or left
        // pending by a failed one; no observers are called here.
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
    // Pending changes are written under the old domain before the state is dropped.
    d.synchronize();
    State& s = *d.state_;
    // Taken in the same order flush uses, so a concurrent flush cannot run in the middle of the
    // reset.
    std::lock_guard flushLock(s.flushMutex);
    std::lock_guard lock(s.mutex);
    s.configured = false;
    s.store.reset();
    s.inflight.clear();
    s.pending.clear();
    // Observers and the writer thread stay; the next access works out the domain and the store
    // again.
    s.registered.clear();
}

UserDefaults::UserDefaults() : state_(std::make_shared<State>()) { state_->isStandard = true; }

UserDefaults::UserDefaults(std::string suiteName) : state_(std::make_shared<State>()) {
    // An empty suite name gives an instance with the standard domain, but its own state and
    // writer.
    if (suiteName.empty()) {
        state_->isStandard = true;
        return;
    }
    state_->suiteName = std::move(suiteName);
    std::lock_guard lock(state_->mutex);
    // Configured now, so a bad name fails here rather than on the first read.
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
    return URL::fileURLWithPath(state_->store->path(), false);
}

std::optional<PropertyList> UserDefaults::objectForKey(const std::string& key) const {
    std::optional<PropertyList> result;
    std::vector<Observer> list;
    {
        std::lock_guard lock(state_->mutex);
        bool changed = false;
        result = state_->lookup(key, &changed);
        // Observers are collected when the refresh brought in another process's values, and called
        // below once the mutex is free.
        if (changed) list = state_->observerList();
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
        // 9223372036854775807.0 rounds to 2^63, so any double at or beyond the range clamps
        // instead of overflowing the cast; inside it, the cast truncates toward zero: 2.9 gives 2,
        // -2.9 gives -2.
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
    // Numbers become text: 42 gives "42", 2.5 gives "2.5", true gives "1".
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
        // One element that is not a string makes the whole result nullopt; an empty array gives an
        // empty vector.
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
    // "~" and "~/x" expand to the home folder; "~user" does not, and falls through to the scheme
    // check below, which refuses it.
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
    // Storing null is the same as removing the key.
    if (value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    // Refuse now what the file could not hold later: one such entry would block every write.
    value.validate();
    PropertyList::validateKey(key);
    std::vector<Observer> list;
    {
        std::lock_guard lock(state_->mutex);
        // Observers are told of every set, even one that stores the value already there.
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
    // A file URL is stored as its bare path, which urlForKey reads back through its '/' branch.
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
        // A later entry for a key replaces an earlier one; registered defaults only serve as
        // fallbacks and are never written.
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
    // Flushes first and refreshes after, so observers hear of newer values from other processes;
    // the result reports only whether this write succeeded.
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
    // Registered defaults come first, then persistent values override them key by key.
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
    // Tokens start at 1 and are never reused within an instance.
    std::uint64_t token = state_->nextToken++;
    state_->observers.emplace(token, std::move(observer));
    return token;
}

void UserDefaults::removeObserver(std::uint64_t token) {
    std::lock_guard lock(state_->mutex);
    state_->observers.erase(token);
}

}  // namespace sys
