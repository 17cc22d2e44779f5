#pragma once

#include <glib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "System/Extension/Hosts/QuickAction.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"

namespace corvale::test {

namespace fs = std::filesystem;

// A temporary home with an application whose plug-ins folder holds one quick action; its
// program is a stub that records the folder it runs in and every argument, NUL-separated.
// Names hold blanks, quotes and non-ASCII letters, as real paths do.
class HostsFixture : public TempHome {
public:
    void SetUp() override {
        TempHome::SetUp();
        const auto appex = home() / "Apps/Lumeno \xC3\x84 it's.app/Contents/PlugIns/Stub.appex";
        const auto program = appex / "Contents/MacOS/stub \"rec\" $HOME";
        fs::create_directories(program.parent_path());
        writeFile(fs::relative(appex / "Contents/Info.plist", home()), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.Stub</string>
<key>CFBundleExecutable</key><string>stub "rec" $HOME</string>
<key>CFBundleDisplayName</key><string>Stub</string>
<key>NSExtension</key><dict><key>NSExtensionAttributes</key><dict>
<key>NSExtensionActivationRule</key><string>ANY $attachment.registeredTypeIdentifiers UTI-CONFORMS-TO "public.image"</string>
<key>NSExtensionServiceFinderPreviewLabel</key><string>Copy Images</string>
</dict></dict>
</dict></plist>
)");
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\0' \"$PWD\" \"$@\" > \"$STUB_RECORD\"\n";
        fs::permissions(program, fs::perms::owner_all);
        plugIns_ = appex.parent_path().string();
        record_ = (home() / "record").string();
        environment_.set("STUB_RECORD", record_);
        // No file manager of the machine counts, unless a test adds one.
        environment_.set("XDG_DATA_DIRS", (home() / "system-data").string());
        environment_.set("XDG_CONFIG_DIRS", (home() / "system-config").string());
        // Nor does a file manager installed on this machine.
        environment_.set("PATH", (home() / "bin").string());
        pictures_ = home() / "Pictures";
        for (const auto& name : names()) writeFile(fs::relative(pictures_ / name, home()), "not read");
    }

    void TearDown() override { TempHome::TearDown(); }

    sys::QuickAction action() const { return sys::QuickAction::inPlugInsFolder(plugIns_).at(0); }

    // The selection every test runs on.
    static std::vector<std::string> names() {
        return {"a b.png", "new\nline.png", "\xC3\xBCn\xC3\xAF c\xC3\xB6" "d\xC3\xA9.png", "it's $HOME `x`.png",
                "-dash.png", "tab\there \"q\" \\.png"};
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> list;
        for (const auto& name : names()) list.push_back((pictures_ / name).string());
        return list;
    }

    // Runs `argv` in `folder` without a shell, as GLib's spawn does for a file manager, and
    // gives back what the stub recorded: its folder, then its arguments.
    std::vector<std::string> run(const std::vector<std::string>& argv, const fs::path& folder) const {
        fs::remove(record_);
        std::vector<char*> raw;
        for (const auto& argument : argv) raw.push_back(const_cast<char*>(argument.c_str()));
        raw.push_back(nullptr);
        GError* error = nullptr;
        gint status = 0;
        const bool started = g_spawn_sync(folder.c_str(), raw.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                                          nullptr, nullptr, &status, &error);
        EXPECT_TRUE(started) << (error ? error->message : "");
        if (error) g_error_free(error);
        EXPECT_EQ(status, 0);
        std::ifstream in(record_, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::vector<std::string> recorded;
        std::string text = bytes.str(), field;
        for (char c : text) {
            if (c) field += c;
            else recorded.push_back(std::exchange(field, {}));
        }
        return recorded;
    }

    // A command line split as GLib splits it (Thunar, Nemo, Caja); empty on a parse error.
    static std::vector<std::string> split(const std::string& line) {
        gchar** argv = nullptr;
        GError* error = nullptr;
        std::vector<std::string> words;
        if (!g_shell_parse_argv(line.c_str(), nullptr, &argv, &error)) {
            ADD_FAILURE() << "\"" << line << "\" does not split: " << error->message;
            g_error_free(error);
            return words;
        }
        for (auto word = argv; *word; ++word) words.emplace_back(*word);
        g_strfreev(argv);
        return words;
    }
    static std::string shellQuote(const std::string& text) {
        gchar* quoted = g_shell_quote(text.c_str());
        std::string result = quoted;
        g_free(quoted);
        return result;
    }
    static std::string uri(const std::string& path) {
        gchar* text = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        std::string result = text;
        g_free(text);
        return result;
    }
    // A key of a key file (.desktop, .nemo_action) as GLib reads it, escapes resolved.
    static std::string keyFileValue(const std::string& path, const std::string& group, const std::string& key) {
        GKeyFile* file = g_key_file_new();
        std::string value;
        if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
            if (gchar* text = g_key_file_get_string(file, group.c_str(), key.c_str(), nullptr)) {
                value = text;
                g_free(text);
            }
        }
        g_key_file_free(file);
        return value;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static bool isExecutable(const fs::path& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
    }

    std::string plugIns_;
    std::string record_;
    fs::path pictures_;
    ScopedEnvironment environment_;
};

}  // namespace corvale::test
