#pragma once

#include <string>

namespace sys {

// A search condition. Only the comparison the metadata query needs is understood: an
// attribute equal to a text, written "%K = %@" (or "%K == %@") with the key and the value.
class NSPredicate {
public:
    // Another format is a programming error and stops the process.
    NSPredicate(const std::string& format, std::string key, std::string value);

    const std::string& key() const { return key_; }
    const std::string& value() const { return value_; }

private:
    std::string key_;
    std::string value_;
};

}  // namespace sys
