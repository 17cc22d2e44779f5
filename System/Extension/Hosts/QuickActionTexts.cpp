#include "System/Extension/Hosts/QuickActionTexts.h"

#include <filesystem>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/URL.h"

namespace sys {

QuickActionTexts::QuickActionTexts(const std::string& plugInsFolder) {
    // X.app/Contents/PlugIns belongs to X.app.
    const auto contents = std::filesystem::path(plugInsFolder).lexically_normal().parent_path();
    if (!plugInsFolder.empty() && contents.filename() == "Contents")
        bundle_ = Bundle::at(URL::fileURLWithPath(contents.parent_path().string(), true));
}

std::string QuickActionTexts::text(std::string_view key, std::string_view english,
                                   std::initializer_list<std::string_view> arguments) const {
    std::string text = bundle_ ? bundle_->localizedString(key, english, "QuickActions") : std::string(english);
    std::size_t from = 0;
    for (const auto argument : arguments) {
        const auto at = text.find("%@", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, argument);
        from = at + argument.size();
    }
    return text;
}

}  // namespace sys
