#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "System/Foundation/FileSupport.h"
#include "System/Foundation/UbiquitousStore.h"
#include "tests/support/TempHome.h"

namespace corvale::test {

// A cloud drive in the temporary home: the drive folder holds placeholders, the provider
// folder the content. A provider copy may be a plain file (a quick download), a FIFO (a
// download under way until the test feeds it) or a folder (a download that fails on read).
class CloudDrive : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        drive_ = home() / "Cloud Drive";
        provider_ = home() / "Provider";
        std::filesystem::create_directories(drive_);
        std::filesystem::create_directories(provider_);
        sys::UbiquitousStore::shared().setDriveFolder(drive_.string());
        sys::UbiquitousStore::shared().setProviderFolder(provider_.string());
    }
    void TearDown() override {
        sys::UbiquitousStore::shared().setDriveFolder(std::nullopt);
        sys::UbiquitousStore::shared().setProviderFolder(std::nullopt);
        TempHome::TearDown();
    }

    const std::filesystem::path& drive() const { return drive_; }
    const std::filesystem::path& provider() const { return provider_; }

    // The placeholder of `relative` in the drive; returns the real file's path.
    std::filesystem::path placeholder(const std::string& relative) const {
        auto real = drive_ / relative;
        std::filesystem::create_directories(real.parent_path());
        std::ofstream(sys::UbiquitousStore::placeholderPath(real.string())) << "placeholder";
        std::filesystem::create_directories((provider_ / relative).parent_path());
        return real;
    }
    // A file of the drive that is local already.
    std::filesystem::path localFile(const std::string& relative, const std::string& contents) const {
        auto real = drive_ / relative;
        std::filesystem::create_directories(real.parent_path());
        std::ofstream(real, std::ios::binary) << contents;
        return real;
    }
    // A placeholder whose provider copy holds `contents`.
    std::filesystem::path cloudFile(const std::string& relative, const std::string& contents) const {
        auto real = placeholder(relative);
        std::ofstream(provider_ / relative, std::ios::binary) << contents;
        return real;
    }
    // A placeholder whose provider copy is a FIFO: its download lasts until feed().
    std::filesystem::path slowCloudFile(const std::string& relative) const {
        auto real = placeholder(relative);
        ::mkfifo((provider_ / relative).c_str(), 0600);
        return real;
    }
    // A placeholder whose provider copy cannot be read as a file.
    std::filesystem::path failingCloudFile(const std::string& relative) const {
        auto real = placeholder(relative);
        std::filesystem::create_directories(provider_ / relative);
        return real;
    }
    // Writes to the FIFO of a slow file and closes it, which ends its download. Waits for the
    // download to open it, so call it only once the download has started.
    void feed(const std::string& relative, const std::string& contents) const {
        int fd = ::open((provider_ / relative).c_str(), O_WRONLY);
        if (fd < 0) return;
        sys::writeAll(fd, contents.data(), contents.size());
        ::close(fd);
    }

private:
    std::filesystem::path drive_;
    std::filesystem::path provider_;
};

inline std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace corvale::test
