// Appcast feeds of any bytes: a feed either is refused with the parse error, or reads into
// items that can be made into values and chosen among.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "System/Foundation/Error.h"
#include "System/Updater/SUAppcast.h"
#include "System/Updater/SUErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto appcast = sys::SUAppcast::parse(std::string_view(reinterpret_cast<const char*>(data), size));
        const auto best = appcast.bestItem("1", "6.1");
        for (const auto& item : appcast.items()) {
            if (item.versionString.empty()) std::abort();
        }
        if (best && ((best->fileURL.empty() && !best->isInformationOnlyUpdate("1")) || appcast.items().empty())) std::abort();
    } catch (const sys::Error& e) {
        if (e.domain() != sys::SUSparkleErrorDomain || e.code() != sys::SUAppcastParseError) std::abort();
    }
    return 0;
}
