// Property lists, XML and binary, of any bytes: a list either fails to read with the corrupt
// error, or reads into a value that both writers accept (user defaults write back every file
// they read) and that reads back the same from the binary form.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "System/Foundation/Error.h"
#include "System/Foundation/PropertyList.h"

namespace {

// Equal, with NaN equal to itself and dates within a microsecond (the library takes a date
// to write in whole microseconds).
bool same(const sys::PropertyList& a, const sys::PropertyList& b) {
    if (a.type() != b.type()) return false;
    if (auto x = a.getIf<double>()) {
        const double y = *b.getIf<double>();
        return *x == y || (std::isnan(*x) && std::isnan(y));
    }
    if (auto x = a.getIf<sys::Date>()) {
        return std::fabs(x->timeIntervalSinceReferenceDate() -
                         b.getIf<sys::Date>()->timeIntervalSinceReferenceDate()) <= 1e-6;
    }
    if (auto x = a.getIf<sys::PlistArray>()) {
        const auto& y = *b.getIf<sys::PlistArray>();
        if (x->size() != y.size()) return false;
        for (std::size_t i = 0; i < x->size(); ++i)
            if (!same((*x)[i], y[i])) return false;
        return true;
    }
    if (auto x = a.getIf<sys::PlistDictionary>()) {
        const auto& y = *b.getIf<sys::PlistDictionary>();
        if (x->size() != y.size()) return false;
        for (auto i = x->begin(), j = y.begin(); i != x->end(); ++i, ++j)
            if (i->first != j->first || !same(i->second, j->second)) return false;
        return true;
    }
    return a == b;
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
    if (!same(binary, value)) std::abort();
    return 0;
}
