#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

class URL;

// A byte buffer with value semantics.
class Data {
public:
    Data() = default;
    explicit Data(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    Data(const void* bytes, std::size_t count);
    static Data fromString(std::string_view text) { return Data(text.data(), text.size()); }

    std::size_t count() const { return bytes_.size(); }
    bool isEmpty() const { return bytes_.empty(); }
    const std::uint8_t* bytes() const { return bytes_.data(); }
    std::uint8_t* mutableBytes() { return bytes_.data(); }
    const std::vector<std::uint8_t>& vector() const { return bytes_; }
    std::vector<std::uint8_t>& vector() { return bytes_; }
    std::string_view stringView() const {
        return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
    }
    std::string string() const { return std::string(stringView()); }

    void append(const void* bytes, std::size_t count);
    void append(const Data& other) { append(other.bytes(), other.count()); }

    bool operator==(const Data&) const = default;

    // Reads a whole file. Throws sys::Error in the Cocoa domain: no such file (260), no
    // permission (257), larger than maxBytes (263), other read failures (256).
    static Data contentsOf(const URL& url,
                           std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

    enum class WritingOptions { none, atomic };
    // Writes the bytes to a file URL; atomic writes go through a temporary file in the same
    // folder, are flushed to disk and then renamed over the target, so a reader sees the old
    // or the new contents, never a mixture. Throws sys::Error on failure.
    void write(const URL& url, WritingOptions options = WritingOptions::atomic) const;

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace sys
