#include "CorvaleKit/foundation/KitLocalizedString.h"

#include <dlfcn.h>

#include <filesystem>

#include "System/Base/Fatal.h"

namespace corvale {

namespace {

constexpr const char* kKitBundleName = "CorvaleKit_CorvaleKit.bundle";

// The file that holds the kit's code: the executable when the kit is linked in, its own
// shared object otherwise.
std::filesystem::path kitCodeFile() {
    Dl_info info{};
    static const int marker = 0;
    if (dladdr(&marker, &info) != 0 && info.dli_fname && info.dli_fname[0] == '/')
        return info.dli_fname;
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

// The bundle that holds a code file: `X/Contents/MacOS/file` lies in X, any other file in
// its own folder.
std::optional<sys::URL> bundleHoldingCode(const std::filesystem::path& file) {
    if (file.empty()) return std::nullopt;
    const auto folder = file.parent_path();
    const auto contents = folder.parent_path();
    const bool deep = folder.filename() == "MacOS" && contents.filename() == "Contents";
    return sys::URL::fileURLWithPath((deep ? contents.parent_path() : folder).string(), true);
}

}  // namespace

std::vector<std::optional<sys::URL>> kitBundleSearchFolders() {
    auto& main = sys::Bundle::main();
    std::optional<sys::URL> codeResources;
    if (auto codeBundleURL = bundleHoldingCode(kitCodeFile()))
        if (auto codeBundle = sys::Bundle::at(*codeBundleURL)) codeResources = codeBundle->resourceURL();
    return {main.resourceURL(), codeResources, main.bundleURL()};
}

std::shared_ptr<sys::Bundle> findKitBundle(const std::vector<std::optional<sys::URL>>& folders) {
    for (const auto& folder : folders) {
        if (!folder) continue;
        if (auto bundle = sys::Bundle::at(folder->appendingPathComponent(kKitBundleName, true)))
            return bundle;
    }
    return nullptr;
}

sys::Bundle& kitBundle() {
    static const std::shared_ptr<sys::Bundle> bundle = [] {
        auto found = findKitBundle(kitBundleSearchFolders());
        if (!found) sys::fatal("unable to find bundle named CorvaleKit_CorvaleKit");
        return found;
    }();
    return *bundle;
}

std::string kitLocalizedString(std::string_view key) {
    return kitBundle().localizedString(key, "", "");
}

}  // namespace corvale
