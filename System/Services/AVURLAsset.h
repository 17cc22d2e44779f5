#pragma once

#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"
#include "System/Services/CMTime.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sys {

enum class AVKeyValueStatus { unknown, loading, loaded, failed, cancelled };

// A media file's properties, read with libavformat in the media module, which is loaded at
// the first read; without it no file is media. The only property is "duration".
// Only local files are read, and only through the file protocol: a playlist inside a file
// never makes the reader reach out to the network. Safe to use from any thread; the file
// is read once, by whichever of duration() and loadValuesAsynchronously() comes first.
class AVURLAsset : public std::enable_shared_from_this<AVURLAsset> {
public:
    static std::shared_ptr<AVURLAsset> assetWithURL(const URL& url);

    const URL& url() const { return url_; }

    // The length of the media; blocks until it is known. CMTime::invalid() when the file
    // cannot be read as media or its length is unknown.
    CMTime duration();

    // Loads the keys on a background queue and then calls the completion there, once.
    void loadValuesAsynchronously(std::vector<std::string> keys, std::function<void()> completion);

    // Where loading of a key stands. On failure `error`, when given, receives the reason.
    AVKeyValueStatus statusOfValue(const std::string& key, ErrorPtr* error = nullptr) const;

    struct Token {};  // lets make_shared reach the constructor
    AVURLAsset(Token, URL url);

private:
    void load();

    URL url_;
    struct State;
    std::shared_ptr<State> state_;
};

using AVAsset = AVURLAsset;

}  // namespace sys
