#include "Lumeno/KSparkleViewModelHelper.h"

#include <algorithm>
#include <cctype>

#include "System/Foundation/Bundle.h"

namespace lumeno {

namespace {

// A host name or address with an optional port: nothing that could change the path, the
// user or the scheme of the address it goes into.
bool isHost(const std::string& host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
}

}  // namespace

const std::shared_ptr<KSparkleViewModelHelper>& KSparkleViewModelHelper::shared() {
    static const auto helper = std::make_shared<KSparkleViewModelHelper>();
    return helper;
}

std::optional<std::string> KSparkleViewModelHelper::feedURLString(sys::SPUUpdater&) {
    std::string host;
    if (auto value = sys::Bundle::main().objectForInfoDictionaryKey(updateHostKey))
        host = value->asString().value_or("");
    if (!isHost(host)) return std::string();
    return "https://" + host + feedPath;
}

void KSparkleViewModelHelper::updater(sys::SPUUpdater&, const sys::SUAppcastItem&) {}

void KSparkleViewModelHelper::updater(sys::SPUUpdater&, const sys::SUAppcastItem&, const sys::Error&) {}

}  // namespace lumeno
