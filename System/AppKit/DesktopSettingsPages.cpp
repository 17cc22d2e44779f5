/*
 * Maps a settings address to a topic by substring matching, then to a command line for a known
 * desktop's settings program found on PATH. command tries the desktops named in
 * XDG_CURRENT_DESKTOP first, in the table's order, then any desktop whose program is installed.
 * openSettings launches that command detached; when no program is found or the launch fails it
 * logs a line and shows an alert naming the page through pageName. Every text shown comes from the
 * "DesktopSettings" strings table, with English as the fallback.
 */
#include "System/AppKit/DesktopSettingsPages.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "System/AppKit/NSAlert.h"
#include "System/AppKit/ProcessLauncher.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/FileSupport.h"

namespace sys {

namespace {

// What a settings address asks for, in terms every desktop has.
enum class Topic { files, screenCapture, microphone, camera, privacy, sharing, other };

// Tests run from the most specific to the most general and the first hit wins, so an address
// holding both "Privacy_Camera" and a security pane name is camera. Matching is case-sensitive and
// may hit anywhere in the absolute string.
Topic topicOf(const URL& address) {
    const std::string text = address.absoluteString();
    auto has = [&](std::string_view part) { return text.find(part) != std::string::npos; };
    if (has("Privacy_FilesAndFolders") || has("Privacy_AllFiles")) return Topic::files;
    if (has("Privacy_ScreenCapture")) return Topic::screenCapture;
    if (has("Privacy_Microphone")) return Topic::microphone;
    if (has("Privacy_Camera")) return Topic::camera;
    if (has("com.apple.preference.security") || has("Security.prefPane")) return Topic::privacy;
    if (has("?Sharing") || has("Sharing.prefPane")) return Topic::sharing;
    return Topic::other;
}

// One desktop's settings application and its page per topic (empty: its main window).
struct SettingsApplication {
    // Compared with each colon-separated part of XDG_CURRENT_DESKTOP.
    const char* desktop;  // as XDG_CURRENT_DESKTOP names it
    // Tried in order; the first one found on PATH is run.
    std::vector<const char*> programs;
    // Arguments appended after the program; an empty vector opens the main window.
    std::vector<std::string> (*page)(Topic);
};

// Built once on first use; its order is also the fallback order in command's second pass.
const std::vector<SettingsApplication>& applications() {
    static const std::vector<SettingsApplication> known = {
        {"GNOME", {"gnome-control-center"},
         [](Topic t) -> std::vector<std::string> {
             switch (t) {
             case Topic::sharing: return {"sharing"};
             case Topic::other: return {};
             default: return {"privacy"};
             }
         }},
        {"KDE", {"systemsettings", "systemsettings5"},
         [](Topic t) -> std::vector<std::string> {
             switch (t) {
             case Topic::files: return {"kcm_recentFiles"};
             case Topic::microphone: return {"kcm_pulseaudio"};
             default: return {};
             }
         }},
        {"XFCE", {"xfce4-settings-manager"}, [](Topic) -> std::vector<std::string> { return {}; }},
        {"X-Cinnamon", {"cinnamon-settings"},
         [](Topic t) -> std::vector<std::string> {
             switch (t) {
             case Topic::microphone: return {"sound"};
             case Topic::sharing:
             case Topic::other: return {};
             default: return {"privacy"};
             }
         }},
        {"MATE", {"mate-control-center"}, [](Topic) -> std::vector<std::string> { return {}; }},
    };
    return known;
}

// XDG_CURRENT_DESKTOP "ubuntu:GNOME" splits into "ubuntu" and "GNOME" and so matches GNOME; Unity
// also counts as GNOME. When the variable is unset the list is empty and nothing matches.
bool runsDesktop(const SettingsApplication& application) {
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    std::string_view list = value ? value : "";
    const std::string_view wanted = application.desktop;
    while (!list.empty()) {
        const auto colon = list.find(':');
        const std::string_view name = list.substr(0, colon);
        // Cinnamon has called itself both ways.
        if (name == wanted || (wanted == "X-Cinnamon" && name == "Cinnamon") || (wanted == "GNOME" && name == "Unity")) {
            return true;
        }
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return false;
}

// The first argument is the path executableOnPath found, followed by the topic's page arguments;
// nullopt when none of the programs is found.
std::optional<std::vector<std::string>> commandOf(const SettingsApplication& application, Topic topic) {
    for (const char* program : application.programs) {
        if (auto path = executableOnPath(program)) {
            std::vector<std::string> arguments{*path};
            for (auto& argument : application.page(topic)) arguments.push_back(std::move(argument));
            return arguments;
        }
    }
    return std::nullopt;
}

// The application's text of `key` in its "DesktopSettings" table, in the person's language;
// `english` where the table lacks it.
std::string text(std::string_view key, std::string_view english) {
    return Bundle::main().localizedString(key, english, "DesktopSettings");
}

}  // namespace

// With XDG_CURRENT_DESKTOP=KDE and both gnome-control-center and systemsettings installed,
// systemsettings wins though GNOME is first in the table; the second pass is what finds a program
// when the session's own desktop has none installed.
std::optional<std::vector<std::string>> DesktopSettingsPages::command(const URL& address) {
    const Topic topic = topicOf(address);
    for (const auto& application : applications()) {
        if (runsDesktop(application))
            if (auto found = commandOf(application, topic)) return found;
    }
    for (const auto& application : applications()) {
        if (auto found = commandOf(application, topic)) return found;
    }
    return std::nullopt;
}

std::string DesktopSettingsPages::pageName(const URL& address) {
    switch (topicOf(address)) {
    case Topic::files: return text("settingsPageFiles", "Privacy: Files and Folders");
    case Topic::screenCapture: return text("settingsPageScreenRecording", "Privacy: Screen Recording");
    case Topic::microphone: return text("settingsPageMicrophone", "Privacy: Microphone");
    case Topic::camera: return text("settingsPageCamera", "Privacy: Camera");
    case Topic::privacy: return text("settingsPagePrivacy", "Privacy and Security");
    case Topic::sharing: return text("settingsPageSharing", "Sharing");
    case Topic::other: break;
    }
    // Topic::other, and any value the switch does not return for, shows the general "Settings".
    return text("settingsPageSettings", "Settings");
}

bool DesktopSettingsPages::openSettings(const URL& address) {
    if (auto arguments = command(address)) {
        ProcessLaunch launch;
        launch.arguments = *arguments;
        // The settings outlive us; what they print is not ours to show.
        launch.detached = true;
        launch.silent = true;
        // A failed launch also falls through to the alert, so true means only that the launcher
        // reported success.
        if (ProcessLauncher::launch(launch)) return true;
    }
    std::fprintf(stderr, "settings: no settings application for %s\n", address.absoluteString().c_str());
    NSAlert alert;
    alert.messageText = text("settingsNotFound", "No settings application was found");
    std::string informative = text("settingsLookFor", "Open your desktop's settings and look for “%@”.");
    // Only the first "%@" is replaced; a translation without one is shown as it is.
    if (auto at = informative.find("%@"); at != std::string::npos) informative.replace(at, 2, pageName(address));
    alert.informativeText = informative;
    alert.alertStyle = NSAlert::Style::informational;
    alert.addButton(text("settingsOK", "OK"));
    alert.runModal();
    return false;
}

}  // namespace sys
