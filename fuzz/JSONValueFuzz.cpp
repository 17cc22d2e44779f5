// JSON of any bytes: a document either fails to read with the corrupt error, or reads into a
// value that writes out and reads back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "System/Foundation/Error.h"
#include "System/Foundation/JSONValue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sys::JSONValue value;
    try {
        value = sys::JSONValue::fromData(sys::Data(data, size));
    } catch (const sys::Error& e) {
        if (e.code() != sys::NSPropertyListReadCorruptError) std::abort();
        return 0;
    }
    if (!(sys::JSONValue::fromData(value.data()) == value)) std::abort();
    return 0;
}
