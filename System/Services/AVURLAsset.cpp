#include "System/Services/AVURLAsset.h"

#include "System/Dispatch/DispatchQueue.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <utility>

namespace sys {

namespace {

constexpr const char* kDurationKey = "duration";
constexpr const char* kErrorDomain = "AVFoundationErrorDomain";
constexpr long kUnknownError = -11800;
constexpr long kFormatNotRecognized = -11828;

ErrorPtr assetError(long code, std::string description) {
    return makeError(Error::withDescription(kErrorDomain, code, std::move(description)));
}

ErrorPtr libraryError(int code, const std::string& path) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    if (code == AVERROR_INVALIDDATA)
        return assetError(kFormatNotRecognized,
                          "The file \u201c" + path + "\u201d is not media this system can read.");
    return assetError(kUnknownError, std::string(text) + ": " + path);
}

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

// The library's own log lines would go to standard error for every file it cannot read;
// the error value says everything a caller needs.
void quietLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::pair<CMTime, ErrorPtr> readDuration(const URL& url) {
    if (!url.isFileURL())
        return {CMTime::invalid(),
                assetError(kUnknownError,
                           "Only local media files can be read: " + url.absoluteString())};
    quietLibraryLog();
    const std::string path = url.path();
    // "file:" keeps a name like "http:x" a file name; the whitelist keeps a playlist or a
    // reference file from opening anything but local files.
    const std::string target = "file:" + path;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, target.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) return {CMTime::invalid(), libraryError(rc, path)};
    std::unique_ptr<AVFormatContext, FormatContextCloser> context(raw);
    if ((rc = avformat_find_stream_info(context.get(), nullptr)) < 0)
        return {CMTime::invalid(), libraryError(rc, path)};

    bool hasMedia = false;
    CMTime longest = CMTime::invalid();
    double longestSeconds = -1;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        auto type = stream->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO) continue;
        hasMedia = true;
        if (stream->duration == AV_NOPTS_VALUE || stream->duration < 0) continue;
        if (stream->time_base.num <= 0 || stream->time_base.den <= 0) continue;
        double seconds = static_cast<double>(stream->duration) * stream->time_base.num /
                         stream->time_base.den;
        if (seconds > longestSeconds &&
            stream->duration <= std::numeric_limits<std::int64_t>::max() / stream->time_base.num) {
            longestSeconds = seconds;
            longest = CMTime::make(stream->duration * stream->time_base.num, stream->time_base.den);
        }
    }
    if (!hasMedia) return {CMTime::invalid(), libraryError(AVERROR_INVALIDDATA, path)};
    if (context->duration != AV_NOPTS_VALUE && context->duration >= 0)
        return {CMTime::make(context->duration, AV_TIME_BASE), nullptr};
    if (longest.valid) return {longest, nullptr};
    return {CMTime::invalid(),
            assetError(kUnknownError, "The length of \u201c" + path + "\u201d is not known.")};
}

}  // namespace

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
        state_->changed.wait(lock, [&] { return state_->status != AVKeyValueStatus::loading; });
        if (state_->status != AVKeyValueStatus::unknown) return;
        state_->status = AVKeyValueStatus::loading;
    }
    auto [duration, error] = readDuration(url_);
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
    auto self = shared_from_this();
    DispatchQueue::global(QoS::utility).async([self, keys = std::move(keys), completion] {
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
    if (error) *error = state_->error;
    return state_->status;
}

}  // namespace sys
