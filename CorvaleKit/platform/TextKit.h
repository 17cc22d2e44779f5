#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvale {

// Text onto the general pasteboard, at once or through the kit's clipboard queue, and a few
// small text checks.
class TextKit {
public:
    TextKit() = delete;

    // Queues the text and returns at once. The queue ("com.torvane.clipboardQueue", serial)
    // writes one text at a time in the order given and holds each on the pasteboard for half a
    // second before the next may replace it.
    static void pasteTextInQueue(const std::string& text);
    // The same write, now, on the calling thread; not ordered against queued writes.
    static void pasteText(const std::string& text);

    // One of "zh", "ja", "ko", "th", "lo", "yue", exactly.
    static bool isNonSpaceSeparatedLanguage(std::string_view code);
    // One character between U+1F300 and U+1F3F0, uniformly drawn.
    static std::string randomEmoji();
    static bool isNilOrEmpty(const std::optional<std::string>& text);
    static bool isNotNilOrEmpty(const std::optional<std::string>& text);
};

}  // namespace corvale
