// Update archives of any bytes: unpacking either is refused with the unarchiving error or
// succeeds, and never leaves anything outside its folder.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "System/Foundation/Error.h"
#include "System/Updater/SUErrors.h"
#include "System/Updater/SUUnarchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "corvale-unarchiver-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    const fs::path outside(pattern);
    const fs::path folder = outside / "update";
    fs::create_directory(folder);
    try {
        sys::SUUnarchiver::unarchive(data, size, folder.string());
    } catch (const sys::Error& e) {
        if (e.domain() != sys::SUSparkleErrorDomain || e.code() != sys::SUUnarchivingError) std::abort();
    }
    for (const auto& entry : fs::directory_iterator(outside)) {
        if (entry.path() != folder) std::abort();
    }
    fs::remove_all(outside);
    return 0;
}
