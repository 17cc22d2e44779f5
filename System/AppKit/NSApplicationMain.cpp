#include "System/AppKit/NSApplicationMain.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/PlatformIntegration.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/ProcessInfo.h"

namespace sys {

namespace {

bool hasScheme(const std::string& text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (char c : text) {
        if (c == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// The files and links of a command line, as URL texts. Options (starting with "-") are not
// files; a relative path is taken from the working folder.
std::vector<std::string> argumentURLs(int argc, char** argv) {
    std::vector<std::string> texts;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i] ? argv[i] : "";
        if (argument.empty() || argument[0] == '-') continue;
        if (hasScheme(argument)) {
            if (auto url = URL::string(argument)) texts.push_back(url->absoluteString());
            continue;
        }
        std::error_code ec;
        auto path = std::filesystem::absolute(argument, ec);
        if (!ec) texts.push_back(URL::fileURLWithPath(path.lexically_normal().string()).absoluteString());
    }
    return texts;
}

std::vector<URL> toURLs(const std::vector<std::string>& texts) {
    std::vector<URL> urls;
    for (const auto& text : texts) {
        if (auto url = URL::string(text)) urls.push_back(*url);
    }
    return urls;
}

// Another start of the application brings it forward, as a launcher's click does on the
// platform: the main window is un-minimised, comes to the front and takes the keyboard.
void bringForward(NSApplication& application) {
    application.unhide();
    auto window = application.keyWindow();
    if (!window) window = application.mainWindow();
    if (!window) {
        for (const auto& candidate : application.windows()) {
            if (candidate->isVisible()) {
                window = candidate;
                break;
            }
        }
    }
    if (window) {
        if (window->isMiniaturized()) window->deminiaturize();
        window->makeKeyAndOrderFront();
    }
    application.activate(true);
}

}  // namespace

int NSApplicationMain(int argc, char** argv) {
    auto& bundle = Bundle::main();
    std::string principal;
    if (auto value = bundle.objectForInfoDictionaryKey("NSPrincipalClass")) principal = value->asString().value_or("");
    auto application = NSApplication::makeInstance(principal);
    if (!application) {
        std::fprintf(stderr, "NSApplicationMain: no class named %s is registered; using NSApplication\n",
                     principal.c_str());
        application = std::make_shared<NSApplication>();
    }
    NSApplication::setShared(application);

    auto arguments = argumentURLs(argc, argv);
    std::string applicationId = bundle.bundleIdentifier().value_or(ProcessInfo::processInfo().processName());
    bool first = PlatformIntegration::current()->windowing()->claimSingleInstance(
        applicationId, arguments, [](std::vector<std::string> handedOver) {
            auto& running = NSApplication::shared();
            running.openURLs(toURLs(handedOver));
            bringForward(running);
        });
    // The running instance has the files now; this start ends here.
    if (!first) return 0;

    application->openURLs(toURLs(arguments));
    application->run();
    // The windows end here, before the exit handlers take the toolkit apart.
    PlatformIntegration::current()->shutDown();
    return 0;
}

}  // namespace sys
