#include "System/Extension/NSExtensionMain.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/RunLoop.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/URL.h"

namespace sys {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, NSExtensionPrincipalFactory> factories;
};

Registry& registry() {
    static Registry r;
    return r;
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

}  // namespace

bool registerExtensionPrincipalClass(const std::string& name, NSExtensionPrincipalFactory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.factories[name] = std::move(factory);
    return true;
}

int NSExtensionMain(int argc, char** argv) {
    std::string name;
    auto factory = principalFactory(name);
    if (!factory) {
        std::fprintf(stderr, "no extension principal class%s%s is registered\n",
                     name.empty() ? "" : " named ", name.c_str());
        return 2;
    }

    auto item = std::make_shared<NSExtensionItem>();
    std::vector<NSItemProviderPtr> providers;
    for (int i = 1; i < argc; ++i) providers.push_back(NSItemProvider::contentsOf(URL::fileURLWithPath(argv[i])));
    item->attachments = std::move(providers);

    bool ended = false;
    auto context = std::make_shared<NSExtensionContext>(
        std::vector<NSExtensionItemPtr>{item},
        [&ended](const NSExtensionContext::Outcome&) {
            // The outcome may arrive on any thread; the run loop checks the flag on main.
            DispatchQueue::main().async([&ended] { ended = true; });
        });

    auto principal = factory();
    principal->beginRequest(context);
    RunLoop::main().runUntil([&ended] { return ended; }, std::chrono::hours(24 * 365));

    auto outcome = context->outcome();
    if (outcome && outcome->completed) return 0;
    if (outcome && outcome->error) {
        std::fprintf(stderr, "request cancelled: %s %ld\n", outcome->error->domain().c_str(),
                     outcome->error->code());
    }
    return 1;
}

}  // namespace sys
