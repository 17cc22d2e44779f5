/*
 * Keeps the key and value of an equality predicate and ends the program for any format other than
 * its two spellings.
 */
#include "System/Foundation/NSPredicate.h"

#include "System/Base/Fatal.h"

namespace sys {

NSPredicate::NSPredicate(const std::string& format, std::string key, std::string value)
    : key_(std::move(key)), value_(std::move(value)) {
    if (format != "%K = %@" && format != "%K == %@")
        fatal("NSPredicate: unsupported format \"" + format + "\"");
}

}  // namespace sys
