#pragma once

namespace corvale {

// The text form of a digest: lowercase hexadecimal, or padded base64 on one line.
enum class HashOutputType { hex, base64 };

}  // namespace corvale
