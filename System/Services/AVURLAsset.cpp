/*
 * Reads a local media file's duration through an entry point in a module opened on first use, and
 * shares the one result among threads. load() moves the shared State from unknown to loading to
 * loaded or failed under its mutex, and a caller arriving while another loads waits on the
 * condition variable and then returns, so the file is read at most once per asset. duration()
 * loads synchronously, loadValuesAsynchronously() loads on a global utility queue, and
 * statusOfValue() only reads the state. readMediaDuration() turns the module's outcome into a
 * CMTime or an error of one domain.
 */
#include "System/Services/AVURLAsset.h"

#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/BundledModule.h"
#include "System/Services/detail/MediaReader.h"

#include <algorithm>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace sys {

namespace {

constexpr const char* kDurationKey = "duration";
constexpr const char* kMediaModule = "libCorvaleMedia.so";
constexpr const char* kErrorDomain = "AVFoundationErrorDomain";
constexpr long kUnknownError = -11800;
constexpr long kFormatNotRecognized = -11828;

ErrorPtr assetError(long code, std::string description) {
    return makeError(Error::withDescription(kErrorDomain, code, std::move(description)));
}

ErrorPtr notMediaError(const std::string& path) {
    return assetError(kFormatNotRecognized,
                      "The file \u201c" + path + "\u201d is not media this system can read.");
}

// The media module (libavformat), loaded at the first read and kept for the life of the
// process. Null when it cannot be loaded: then no file is media this system can read.
detail::MediaDurationEntry mediaModule() {
    // A function-local static is initialised once even under concurrent first calls, so the module
    // is opened at most once; a failure is kept too, so it is never retried and its message is
    // printed once.
    static const detail::MediaDurationEntry entry = [] {
#ifdef CORVALE_MEDIA_PATH
        const char* built = CORVALE_MEDIA_PATH;
#else
        const char* built = nullptr;
#endif
        std::string problem;
        auto found = reinterpret_cast<detail::MediaDurationEntry>(
            openBundledModule(kMediaModule, detail::kMediaDurationEntry, built, problem));
        if (!found) std::fprintf(stderr, "media support unavailable: %s\n", problem.c_str());
        return found;
    }();
    return entry;
}

}  // namespace

namespace detail {

// The URL is checked before the entry, so a non-file URL gets this error even when the module is
// missing.
std::pair<CMTime, ErrorPtr> readMediaDuration(const URL& url, MediaDurationEntry entry) {
    if (!url.isFileURL())
        return {CMTime::invalid(),
                assetError(kUnknownError,
                           "Only local media files can be read: " + url.absoluteString())};
    const std::string path = url.path();
    if (!entry) return {CMTime::invalid(), notMediaError(path)};
    MediaDuration answer;
    entry(path.c_str(), &answer);
    switch (answer.outcome) {
        case MediaDuration::known:
            // CMTime::make marks the time valid only for a positive timescale: value 2500 at
            // timescale 1000 gives 2.5 seconds, while a timescale of 0 gives an invalid time with
            // no error.
            return {CMTime::make(answer.value, answer.timescale), nullptr};
        case MediaDuration::notMedia:
            return {CMTime::invalid(), notMediaError(path)};
        case MediaDuration::lengthUnknown:
            return {CMTime::invalid(),
                    assetError(kUnknownError, "The length of \u201c" + path + "\u201d is not known.")};
        case MediaDuration::failed:
            break;
    }
    // Writing a terminator into the last byte keeps the string built below within the buffer even
    // if the module filled it to the end.
    answer.reason[sizeof answer.reason - 1] = '\0';
    return {CMTime::invalid(), assetError(kUnknownError, std::string(answer.reason) + ": " + path)};
}

}  // namespace detail

struct AVURLAsset::State {
    std::mutex mutex;
    std::condition_variable changed;
    AVKeyValueStatus status = AVKeyValueStatus::unknown;
    CMTime duration = CMTime::invalid();
    ErrorPtr error;
};

std::shared_ptr<AVURLAsset> AVURLAsset::assetWithURL(const URL& url) {
    return std::make_shared<AVURLAsset>(Token{}, url);
}

AVURLAsset::AVURLAsset(Token, URL url) : url_(std::move(url)), state_(std::make_shared<State>()) {}

void AVURLAsset::load() {
    {
        std::unique_lock lock(state_->mutex);
        // Sleeps while another thread is loading; the notify_all after the read wakes it.
        state_->changed.wait(lock, [&] { return state_->status != AVKeyValueStatus::loading; });
        // Loaded or failed both return here, so a failed read is not attempted again.
        if (state_->status != AVKeyValueStatus::unknown) return;
        state_->status = AVKeyValueStatus::loading;
    }
    // The file is read outside the lock, so statusOfValue() meanwhile answers loading instead of
    // blocking.
    auto [duration, error] = detail::readMediaDuration(url_, mediaModule());
    {
        std::lock_guard lock(state_->mutex);
        state_->duration = duration;
        state_->error = std::move(error);
        state_->status = state_->error ? AVKeyValueStatus::failed : AVKeyValueStatus::loaded;
    }
    state_->changed.notify_all();
}

CMTime AVURLAsset::duration() {
    load();
    std::lock_guard lock(state_->mutex);
    return state_->duration;
}

void AVURLAsset::loadValuesAsynchronously(std::vector<std::string> keys,
                                          std::function<void()> completion) {
    // Holding a shared pointer keeps the asset alive until the queued block runs; assetWithURL()
    // makes sure one exists.
    auto self = shared_from_this();
    DispatchQueue::global(QoS::utility).async([self, keys = std::move(keys), completion] {
        // Keys without "duration" only run the completion.
        if (std::find(keys.begin(), keys.end(), kDurationKey) != keys.end()) self->load();
        if (completion) completion();
    });
}

AVKeyValueStatus AVURLAsset::statusOfValue(const std::string& key, ErrorPtr* error) const {
    if (key != kDurationKey) {
        if (error)
            *error = assetError(kUnknownError,
                                "\u201c" + key + "\u201d is not a property of a media asset.");
        return AVKeyValueStatus::failed;
    }
    std::lock_guard lock(state_->mutex);
    // The caller's error is overwritten in every case, with null unless loading failed.
    if (error) *error = state_->error;
    return state_->status;
}

}  // namespace sys
