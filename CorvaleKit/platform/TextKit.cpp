#include "CorvaleKit/platform/TextKit.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "CorvaleKit/foundation/RandKit.h"
#include "System/AppKit/NSPasteboard.h"
#include "System/Dispatch/DispatchQueue.h"

namespace corvale {

namespace {

// How long each queued text stays on the pasteboard before the next may replace it.
constexpr auto kQueuedTextHold = std::chrono::microseconds(500000);

const sys::DispatchQueue& clipboardQueue() {
    static const sys::DispatchQueue queue("com.torvane.clipboardQueue");
    return queue;
}

// The text as the pasteboard's only content: declaring the type clears what it held.
void writeText(const std::string& text) {
    auto& pasteboard = sys::NSPasteboard::general();
    pasteboard.declareTypes({sys::NSPasteboardType::string});
    pasteboard.setString(text, sys::NSPasteboardType::string);
}

}  // namespace

void TextKit::pasteTextInQueue(const std::string& text) {
    clipboardQueue().async([text] {
        writeText(text);
        std::this_thread::sleep_for(kQueuedTextHold);
    });
}

void TextKit::pasteText(const std::string& text) { writeText(text); }

bool TextKit::isNonSpaceSeparatedLanguage(std::string_view code) {
    static constexpr std::string_view codes[] = {"zh", "ja", "ko", "th", "lo", "yue"};
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

std::string TextKit::randomEmoji() {
    const auto scalar = static_cast<char32_t>(0x1F300 + RandKit::getInt(241));
    // Every scalar of the range takes four UTF-8 bytes.
    return {static_cast<char>(0xF0 | (scalar >> 18)), static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)), static_cast<char>(0x80 | (scalar & 0x3F))};
}

bool TextKit::isNilOrEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

bool TextKit::isNotNilOrEmpty(const std::optional<std::string>& text) { return !isNilOrEmpty(text); }

}  // namespace corvale
