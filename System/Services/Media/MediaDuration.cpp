// The media module: the only code that links libavformat, and its one exported symbol.
// Programs load it when a media file's length is first asked for, so FFmpeg and its codec
// libraries stay out of every start-up.
#include "System/Services/detail/MediaDuration.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

namespace {

using sys::detail::MediaDuration;

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

void fail(MediaDuration* answer, int code) {
    if (code == AVERROR_INVALIDDATA) {
        answer->outcome = MediaDuration::notMedia;
        return;
    }
    answer->outcome = MediaDuration::failed;
    av_strerror(code, answer->reason, sizeof answer->reason);
}

void readDuration(const char* path, MediaDuration* answer) {
    // The library's own log lines would go to standard error for every file it cannot read;
    // the answer says everything a caller needs.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    // "file:" keeps a name like "http:x" a file name; the whitelist keeps a playlist or a
    // reference file from opening anything but local files.
    const std::string target = std::string("file:") + path;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, target.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) return fail(answer, rc);
    std::unique_ptr<AVFormatContext, FormatContextCloser> context(raw);
    if ((rc = avformat_find_stream_info(context.get(), nullptr)) < 0) return fail(answer, rc);

    bool hasMedia = false;
    bool haveLongest = false;
    std::int64_t longestValue = 0;
    std::int32_t longestScale = 0;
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
            haveLongest = true;
            longestValue = stream->duration * stream->time_base.num;
            longestScale = stream->time_base.den;
        }
    }
    if (!hasMedia) return fail(answer, AVERROR_INVALIDDATA);
    if (context->duration != AV_NOPTS_VALUE && context->duration >= 0) {
        answer->outcome = MediaDuration::known;
        answer->value = context->duration;
        answer->timescale = AV_TIME_BASE;
        return;
    }
    if (haveLongest) {
        answer->outcome = MediaDuration::known;
        answer->value = longestValue;
        answer->timescale = longestScale;
        return;
    }
    answer->outcome = MediaDuration::lengthUnknown;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void corvale_media_duration_v1(
    const char* path, MediaDuration* answer) {
    *answer = MediaDuration{};
    readDuration(path, answer);
}
