#pragma once

#include <cstddef>
#include <string>

namespace sys {

// Unpacks an update's archive (tar.gz, tar.bz2, tar.xz or zip, told apart by their bytes) with
// libarchive into an empty folder, without ever leaving it: absolute names, ".." and names
// that pass through a link are refused, links must lead to something inside the folder,
// hard links may only join files inside it, and anything but folders, files and links is
// refused. A zip is read through its central directory, which must end it. Files keep their
// permission bits (never set-user-ID, set-group-ID, sticky, or writable by group or others)
// and times. One refused entry refuses the archive.
class SUUnarchiver {
public:
    // Throws sys::Error (SUSparkleErrorDomain, SUUnarchivingError) naming what was refused;
    // what was unpacked before stays in the folder, for the caller to remove.
    static void unarchive(const void* bytes, std::size_t count, const std::string& folder);
};

}  // namespace sys
