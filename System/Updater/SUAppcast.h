#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "System/Foundation/Data.h"
#include "System/Foundation/StringsTable.h"
#include "System/Foundation/URL.h"
#include "System/Updater/SUAppcastItem.h"

namespace sys {

// An appcast: an RSS 2.0 feed whose items carry the updater's elements, in its XML
// namespace ("http://www.andymatuschak.org/xml-namespaces/sparkle") under whatever prefix
// the feed binds to it. Read with pugixml; items without a version are left out. The parsed
// document is kept and its items are made into values only when asked for, so choosing
// among thousands of releases costs little more than parsing them. Copies share the
// document, which is only read: safe from any thread.
class SUAppcast {
public:
    static constexpr const char* sparkleNamespace = "http://www.andymatuschak.org/xml-namespaces/sparkle";
    // The name this system's enclosures carry in their "os" attribute.
    static constexpr const char* thisOperatingSystem = "linux";

    // Throws sys::Error (SUSparkleErrorDomain, SUAppcastParseError) when the text is not
    // XML or not an RSS feed with a channel. Relative addresses in the feed are taken against
    // `address`, the feed's own; of release notes given in several languages ("xml:lang"),
    // the items carry those of the first of `languages` there is, else those without a
    // language, else the first.
    static SUAppcast parse(std::string_view xml, std::optional<URL> address = std::nullopt,
                           std::vector<std::string> languages = StringsTable::preferredLanguages());
    // The same, read in the feed's own bytes, which the appcast keeps: no copy of them.
    static SUAppcast parse(Data xml, std::optional<URL> address = std::nullopt,
                           std::vector<std::string> languages = StringsTable::preferredLanguages());

    // Every item, in the feed's order; made at the first call.
    const std::vector<SUAppcastItem>& items() const;

    // The release to offer a bundle of `hostVersion` on a system of `systemVersion`: the
    // newest item, in the version order, that is newer than the host, in the default
    // channel, for this operating system, whose minimum and maximum system versions (when
    // given) the system meets, and that has an enclosure to download, not a delta, unless it
    // is informational for the host. The first of equal versions.
    std::optional<SUAppcastItem> bestItem(std::string_view hostVersion, std::string_view systemVersion) const;

    struct Document;

private:
    static SUAppcast read(std::shared_ptr<Document> document);

    std::shared_ptr<Document> document_;
};

}  // namespace sys
