#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "System/Foundation/Data.h"
#include "System/Foundation/JSONEncoder.h"
#include "System/Foundation/JSONValue.h"
#include "System/Foundation/URL.h"

namespace corvale {

// Saves encodable values as JSON files and reads JSON texts, files and main-bundle
// resources into dynamic values.
class JSONKit {
public:
    // Encodes the value (compact JSON) and writes it to the file URL, replacing an existing
    // file atomically: a failed write leaves the old file as it was. Throws the encoder's
    // sys::Error for a value JSON cannot carry and the file system's for a failed write.
    template <sys::JSONEncodable T>
    static void saveToFile(const T& structObj, const sys::URL& fileURL) {
        write(sys::JSONEncoder().encode(structObj), fileURL);
    }

    // nullopt for anything that is not one JSON array or object.
    static std::optional<sys::JSONValue> parse(std::string_view text);
    // nullopt when the file cannot be read or does not hold JSON.
    static std::optional<sys::JSONValue> parse(const sys::URL& fromURL);
    // The resource `name`.json of the main bundle (not the kit's bundle), parsed.
    static std::optional<sys::JSONValue> parseFromBundle(const std::string& name);

private:
    static void write(const sys::Data& bytes, const sys::URL& fileURL);
};

}  // namespace corvale
