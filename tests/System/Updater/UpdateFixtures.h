#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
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

enum class ArchiveFormat { tarGz, tarXz, tarBz2, zip };

// The bytes of an archive holding `entries` as written, names and links untouched.
inline std::string makeArchive(ArchiveFormat format, const std::vector<ArchiveEntry>& entries) {
    std::string bytes;
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
    if (format == ArchiveFormat::zip) {
        archive_write_set_format_zip(writer.get());
    } else {
        archive_write_set_format_pax_restricted(writer.get());
        if (format == ArchiveFormat::tarGz) archive_write_add_filter_gzip(writer.get());
        else if (format == ArchiveFormat::tarBz2) archive_write_add_filter_bzip2(writer.get());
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

// A zip as many zip tools write it: entries stored, local headers with no extra fields, each
// entry's mode (a link's type bits too) only in the central directory, as Unix zip tools
// keep it. `mode` holds the type: 0100644 a file, 0120777 a link (contents: its target).
struct ZipEntry {
    std::string name;
    std::string contents;
    unsigned mode = 0100644;
};

inline std::string makeCentralDirectoryZip(const std::vector<ZipEntry>& entries) {
    auto crc32 = [](const std::string& bytes) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char c : bytes) {
            crc ^= c;
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    auto u16 = [](std::string& out, unsigned value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>((value >> 8) & 0xFF);
    };
    auto u32 = [&](std::string& out, std::uint32_t value) {
        u16(out, value & 0xFFFF);
        u16(out, value >> 16);
    };
    std::string body, directory;
    for (const auto& entry : entries) {
        const std::uint32_t offset = static_cast<std::uint32_t>(body.size());
        const std::uint32_t crc = crc32(entry.contents);
        const auto size = static_cast<std::uint32_t>(entry.contents.size());
        body += "PK\x03\x04";
        u16(body, 10); u16(body, 0); u16(body, 0); u16(body, 0); u16(body, 0x21);
        u32(body, crc); u32(body, size); u32(body, size);
        u16(body, static_cast<unsigned>(entry.name.size())); u16(body, 0);
        body += entry.name + entry.contents;
        directory += "PK\x01\x02";
        u16(directory, 0x031E);  // made by Unix
        u16(directory, 10); u16(directory, 0); u16(directory, 0); u16(directory, 0); u16(directory, 0x21);
        u32(directory, crc); u32(directory, size); u32(directory, size);
        u16(directory, static_cast<unsigned>(entry.name.size())); u16(directory, 0); u16(directory, 0);
        u16(directory, 0); u16(directory, 0);
        u32(directory, static_cast<std::uint32_t>(entry.mode) << 16);
        u32(directory, offset);
        directory += entry.name;
    }
    std::string end = "PK\x05\x06";
    u16(end, 0); u16(end, 0);
    u16(end, static_cast<unsigned>(entries.size())); u16(end, static_cast<unsigned>(entries.size()));
    u32(end, static_cast<std::uint32_t>(directory.size())); u32(end, static_cast<std::uint32_t>(body.size()));
    u16(end, 0);
    return body + directory + end;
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
                                            const std::string& shortVersion, const std::string& more = "") {
    using Kind = ArchiveEntry::Kind;
    return {
        {Kind::folder, "Lumeno.app", "", 0755},
        {Kind::folder, "Lumeno.app/Contents", "", 0755},
        {Kind::file, "Lumeno.app/Contents/Info.plist", infoPlist(appInfo(identifier, version, shortVersion, more)), 0644},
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

// Whether `work` ends within `bound`. For hostile input that once took minutes: the work runs
// on a thread of its own; when it overruns, the test program ends at once with a failure (the
// work may still hold the test's data), instead of hanging.
inline bool finishesWithin(std::function<void()> work, std::chrono::seconds bound) {
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    std::thread([state, work = std::move(work)] {
        work();
        std::lock_guard guard(state->lock);
        state->done = true;
        state->changed.notify_all();
    }).detach();
    std::unique_lock guard(state->lock);
    if (state->changed.wait_for(guard, bound, [&] { return state->done; })) return true;
    std::fprintf(stderr, "FAILED: the work did not end within %lld s\n", static_cast<long long>(bound.count()));
    std::fflush(stderr);
    std::_Exit(1);
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace corvale::test
