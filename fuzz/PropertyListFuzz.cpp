// Property lists, XML and binary, of any bytes: a list either fails to read with the corrupt
// error, or reads into a value that both writers accept (user defaults write back every file
// they read) and that reads back equal from the binary form.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "System/Foundation/Error.h"
#include "System/Foundation/PropertyList.h"

namespace {

bool holdsNaN(const sys::PropertyList& value) {
    if (auto real = value.getIf<double>()) return std::isnan(*real);
    if (auto items = value.getIf<sys::PlistArray>()) {
        for (const auto& item : *items)
            if (holdsNaN(item)) return true;
    } else if (auto dict = value.getIf<sys::PlistDictionary>()) {
        for (const auto& [key, item] : *dict)
            if (holdsNaN(item)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sys::PropertyList value;
    try {
        value = sys::PropertyList::read(sys::Data(data, size));
    } catch (const sys::Error& e) {
        if (e.code() != sys::NSPropertyListReadCorruptError) std::abort();
        return 0;
    }
    // Neither may throw: a value read is a value that can be stored.
    const sys::PropertyList binary = sys::PropertyList::read(value.binaryData());
    sys::PropertyList::read(value.xmlData());
    if (!holdsNaN(value) && !(binary == value)) std::abort();
    return 0;
}
