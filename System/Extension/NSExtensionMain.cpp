/*
 * Runs an extension as a command. Principal classes register factories by name, and the command
 * line becomes file URLs. NSExtensionMain picks the factory that the main bundle's NSExtension
 * entry names, or the only registered one. The files become attachments of one extension item.
 * Then the registered preparation runs, the principal begins the request, and the main run loop
 * turns until the end handler signals through the main queue. The exit status follows the outcome:
 * 0 when completed, 1 otherwise, and 2 for usage faults or a missing class.
 */
#include "System/Extension/NSExtensionMain.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/RunLoop.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/URL.h"

namespace sys {

namespace {

// Shared by registration and lookup; every access holds mutex.
struct Registry {
    std::mutex mutex;
    std::map<std::string, NSExtensionPrincipalFactory> factories;
    std::function<void()> preparation;
};

Registry& registry() {
    // A function-local static, so factories registered from static initialisers in other files
    // find it already constructed.
    static Registry r;
    return r;
}

std::function<void()> requestPreparation() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Returns a copy, so the preparation runs without the registry lock held.
    return r.preparation;
}

// The class the bundle names under NSExtension / NSExtensionPrincipalClass; without a bundle
// that names one, the only registered class.
NSExtensionPrincipalFactory principalFactory(std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (auto ext = Bundle::main().objectForInfoDictionaryKey("NSExtension")) {
        if (auto dict = ext->asDictionary()) {
            if (auto it = dict->find("NSExtensionPrincipalClass"); it != dict->end()) {
                if (auto named = it->second.asString()) name = *named;
            }
        }
    }
    // A named class that was never registered gives nullptr even when others are registered. With
    // no name, one registered factory is chosen and its name is written back for messages, while
    // two or more give nullptr.
    if (!name.empty()) {
        auto it = r.factories.find(name);
        return it == r.factories.end() ? nullptr : it->second;
    }
    if (r.factories.size() == 1) {
        name = r.factories.begin()->first;
        return r.factories.begin()->second;
    }
    return nullptr;
}

void printUsage(const char* program) {
    std::printf(
        "Usage: %s [--help] [--] FILE...\n"
        "Runs the extension's request on the given files: each FILE is a path, relative to the\n"
        "current folder or absolute, or a file URL (file:///...), as file managers hand them over.\n"
        "Options:\n"
        "  -h, --help  show this text and exit\n"
        "  --          end of options: every later argument is a file, even one that starts\n"
        "              with \"-\"\n"
        "Exit status: 0 when the request completed, 1 when it was cancelled, 2 on a usage fault.\n",
        program);
}

// A file URL as file managers hand over selections outside local folders; anything else is a
// path. A relative path that happens to begin with "file://" is given as "./file://...". A URL
// naming another machine stays unresolved, so it loads nothing rather than a local namesake.
URL fileArgument(std::string_view argument) {
    if (argument.starts_with("file://")) {
        auto url = URL::string(argument);
        const auto host = url ? url->host().value_or("") : "";
        if (url && url->isFileURL() && (host.empty() || host == "localhost")) return URL::fileURLWithPath(url->path());
    }
    return URL::fileURLWithPath(argument);
}

}  // namespace

// A later registration under the same name replaces the earlier factory; the result is always
// true.
bool registerExtensionPrincipalClass(const std::string& name, NSExtensionPrincipalFactory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.factories[name] = std::move(factory);
    return true;
}

void setExtensionRequestPreparation(std::function<void()> prepare) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.preparation = std::move(prepare);
}

int NSExtensionMain(int argc, char** argv) {
    // argv[0] may be absent or null, so messages fall back to a fixed name.
    const char* program = argc > 0 && argv[0] ? argv[0] : "extension";
    std::vector<URL> files;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Only the first "--" ends the options; a second one is taken as a file.
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--help" || argument == "-h")) {
            printUsage(program);
            return 0;
        } else if (options && argument.size() > 1 && argument.front() == '-') {
            std::fprintf(stderr, "%s: unknown option \"%s\" (a file named so goes after \"--\")\n", program,
                         argv[i]);
            return 2;
        } else {
            files.push_back(fileArgument(argument));
        }
    }

    std::string name;
    // The lookup fills in name, so the message can say which class is missing.
    auto factory = principalFactory(name);
    if (!factory) {
        std::fprintf(stderr, "no extension principal class%s%s is registered\n",
                     name.empty() ? "" : " named ", name.c_str());
        return 2;
    }

    auto item = std::make_shared<NSExtensionItem>();
    std::vector<NSItemProviderPtr> providers;
    for (const auto& file : files) providers.push_back(NSItemProvider::contentsOf(file));
    item->attachments = std::move(providers);

    // Set only by a block queued on the main queue, which the main run loop drains while checking
    // it.
    bool ended = false;
    auto context = std::make_shared<NSExtensionContext>(
        std::vector<NSExtensionItemPtr>{item},
        [&ended](const NSExtensionContext::Outcome&) {
            // The outcome may arrive on any thread; the run loop checks the flag on main.
            DispatchQueue::main().async([&ended] { ended = true; });
        });

    if (!files.empty()) {
        // The preparation runs only when at least one file was given.
        if (auto prepare = requestPreparation()) prepare();
    }
    auto principal = factory();
    principal->beginRequest(context);
    // Waits up to 8760 hours, about a year, and returns as soon as ended is true.
    RunLoop::main().runUntil([&ended] { return ended; }, std::chrono::hours(24 * 365));

    auto outcome = context->outcome();
    // A context that never ended within the wait has no outcome, and the command exits with 1
    // without printing a message.
    if (outcome && outcome->completed) return 0;
    if (outcome && outcome->error) {
        std::fprintf(stderr, "request cancelled: %s %ld\n", outcome->error->domain().c_str(),
                     outcome->error->code());
    }
    return 1;
}

}  // namespace sys
