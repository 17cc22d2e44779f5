#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/TestBundle.h"

namespace corvale::test {

// One entry of an archive made for a test.
struct ArchiveEntry {
    enum class Kind { file, folder, symlink, hardlink, fifo };
    Kind kind = Kind::file;
    std::string path;
    std::string contents{};  // a file's bytes; a link's target
    unsigned mode = 0644;
};

enum class ArchiveFormat { tarGz, tarXz, zip };

// The bytes of an archive holding `entries` as written, names and links untouched.
inline std::string makeArchive(ArchiveFormat format, const std::vector<ArchiveEntry>& entries) {
    std::string bytes;
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
    if (format == ArchiveFormat::zip) {
        archive_write_set_format_zip(writer.get());
    } else {
        archive_write_set_format_pax_restricted(writer.get());
        if (format == ArchiveFormat::tarGz) archive_write_add_filter_gzip(writer.get());
        else archive_write_add_filter_xz(writer.get());
    }
    archive_write_set_bytes_in_last_block(writer.get(), 1);
    auto append = [](archive*, void* context, const void* data, size_t size) -> la_ssize_t {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
        return static_cast<la_ssize_t>(size);
    };
    if (archive_write_open(writer.get(), &bytes, nullptr, append, nullptr) != ARCHIVE_OK)
        throw std::runtime_error("archive: cannot open");
    for (const auto& item : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), item.path.c_str());
        archive_entry_set_perm(entry.get(), item.mode);
        archive_entry_set_mtime(entry.get(), 1700000000, 0);
        switch (item.kind) {
            case ArchiveEntry::Kind::file:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.contents.size()));
                break;
            case ArchiveEntry::Kind::folder: archive_entry_set_filetype(entry.get(), AE_IFDIR); break;
            case ArchiveEntry::Kind::symlink:
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                archive_entry_set_symlink(entry.get(), item.contents.c_str());
                break;
            case ArchiveEntry::Kind::hardlink:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_hardlink(entry.get(), item.contents.c_str());
                break;
            case ArchiveEntry::Kind::fifo: archive_entry_set_filetype(entry.get(), AE_IFIFO); break;
        }
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
            throw std::runtime_error(std::string("archive: ") + archive_error_string(writer.get()));
        if (item.kind == ArchiveEntry::Kind::file && !item.contents.empty())
            archive_write_data(writer.get(), item.contents.data(), item.contents.size());
    }
    archive_write_close(writer.get());
    return bytes;
}

// The Info.plist entries of an application bundle for the updater's tests.
inline std::string appInfo(const std::string& identifier, const std::string& version, const std::string& shortVersion,
                           const std::string& more = "") {
    return bundleIdentifierEntry(identifier) + "<key>CFBundleName</key><string>Lumeno</string>" +
           "<key>CFBundleExecutable</key><string>Lumeno</string>" + "<key>CFBundleVersion</key><string>" + version +
           "</string><key>CFBundleShortVersionString</key><string>" + shortVersion + "</string>" + more;
}

// The entries of an application bundle "Lumeno.app" as an archive carries it: Info.plist,
// the program, a resource naming the version, a link inside it.
inline std::vector<ArchiveEntry> appEntries(const std::string& identifier, const std::string& version,
                                            const std::string& shortVersion) {
    using Kind = ArchiveEntry::Kind;
    return {
        {Kind::folder, "Lumeno.app", "", 0755},
        {Kind::folder, "Lumeno.app/Contents", "", 0755},
        {Kind::file, "Lumeno.app/Contents/Info.plist", infoPlist(appInfo(identifier, version, shortVersion)), 0644},
        {Kind::file, "Lumeno.app/Contents/MacOS/Lumeno", "#!/bin/sh\nexit 0\n", 0755},
        {Kind::file, "Lumeno.app/Contents/Resources/version.txt", version + "\n", 0644},
        {Kind::symlink, "Lumeno.app/Contents/Resources/current.txt", "version.txt", 0777},
    };
}

// Writes an installed "Lumeno.app" into `folder` and returns its path.
inline std::filesystem::path writeApp(const std::filesystem::path& folder, const std::string& info) {
    const auto app = folder / "Lumeno.app";
    std::filesystem::create_directories(app / "Contents/MacOS");
    std::filesystem::create_directories(app / "Contents/Resources");
    std::ofstream(app / "Contents/Info.plist") << infoPlist(info);
    std::ofstream(app / "Contents/MacOS/Lumeno") << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(app / "Contents/MacOS/Lumeno", std::filesystem::perms(0755));
    std::ofstream(app / "Contents/Resources/version.txt") << "old\n";
    return app;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace corvale::test
