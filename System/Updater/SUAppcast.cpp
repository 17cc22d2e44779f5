#include "System/Updater/SUAppcast.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstring>
#include <utility>

#include "System/Foundation/Error.h"
#include "System/Foundation/CharacterSet.h"
#include "System/Foundation/StringUnicode.h"
#include "System/Updater/SUErrors.h"
#include "System/Updater/SUStandardVersionComparator.h"

namespace sys {

namespace {

std::string_view trimmed(std::string_view text) {
    return trimmingCharacters(text, CharacterSet::whitespacesAndNewlines());
}

std::string textOf(const pugi::xml_node& node) { return std::string(trimmed(node.text().get())); }

std::optional<std::uint64_t> lengthOf(std::string_view text) {
    text = trimmed(text);
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The namespace prefixes in scope while the feed is walked, innermost last. Names of the
// RSS vocabulary have no prefix; the updater's have the one bound to its namespace.
class Namespaces {
public:
    // Takes the xmlns attributes of `node`; returns the mark to leave it with.
    std::size_t enter(const pugi::xml_node& node) {
        const std::size_t mark = bindings_.size();
        for (auto attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
            std::string_view name = attribute.name();
            if (!name.starts_with("xmlns")) continue;
            if (name.size() == 5) bindings_.emplace_back(std::string_view(), attribute.value());
            else if (name[5] == ':') bindings_.emplace_back(name.substr(6), attribute.value());
        }
        return mark;
    }
    void leave(std::size_t mark) { bindings_.resize(mark); }

    // The local name when `qualified` (an element's or attribute's name) is in the updater's
    // namespace; empty otherwise. An attribute without a prefix is in no namespace.
    std::string_view sparkleName(std::string_view qualified, bool attribute = false) const {
        const auto colon = qualified.find(':');
        if (colon == std::string_view::npos && attribute) return {};
        const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
        if (uri(prefix) != SUAppcast::sparkleNamespace) return {};
        return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
    }
    // The name when `qualified` belongs to RSS: no prefix, and no default namespace of the
    // updater's.
    std::string_view rssName(std::string_view qualified) const {
        if (qualified.find(':') != std::string_view::npos) return {};
        return uri({}) == SUAppcast::sparkleNamespace ? std::string_view() : qualified;
    }

private:
    std::string_view uri(std::string_view prefix) const {
        for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
            if (it->first == prefix) return it->second;
        }
        return {};
    }

    std::vector<std::pair<std::string_view, std::string_view>> bindings_;
};

bool isThisSystem(std::string_view os) { return os.empty() || os == SUAppcast::thisOperatingSystem; }

// The enclosure's facts; those given as elements of the item win over its attributes.
struct Enclosure {
    bool present = false;
    std::string url, type, version, shortVersion, signature, os;
    std::optional<std::uint64_t> length;
};

Enclosure readEnclosure(const pugi::xml_node& node, Namespaces& namespaces) {
    Enclosure enclosure;
    enclosure.present = true;
    for (auto attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const std::string_view name = attribute.name();
        if (name == "url") enclosure.url = trimmed(attribute.value());
        else if (name == "length") enclosure.length = lengthOf(attribute.value());
        else if (name == "type") enclosure.type = trimmed(attribute.value());
        else if (auto local = namespaces.sparkleName(name, true); !local.empty()) {
            if (local == "version") enclosure.version = trimmed(attribute.value());
            else if (local == "shortVersionString") enclosure.shortVersion = trimmed(attribute.value());
            else if (local == "edSignature") enclosure.signature = trimmed(attribute.value());
            else if (local == "os") enclosure.os = trimmed(attribute.value());
        }
    }
    return enclosure;
}

void readCritical(const pugi::xml_node& node, Namespaces& namespaces, SUAppcastItem& item) {
    item.criticalUpdate = true;
    for (auto attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        if (namespaces.sparkleName(attribute.name(), true) == "version") item.criticalVersion = trimmed(attribute.value());
    }
}

std::optional<SUAppcastItem> readItem(const pugi::xml_node& node, Namespaces& namespaces) {
    SUAppcastItem item;
    Enclosure enclosure;
    for (auto child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::size_t mark = namespaces.enter(child);
        const std::string_view name = child.name();
        if (auto rss = namespaces.rssName(name); !rss.empty()) {
            if (rss == "title") item.title = textOf(child);
            else if (rss == "pubDate") item.dateString = textOf(child);
            else if (rss == "description") item.itemDescription = child.text().get();
            else if (rss == "enclosure") {
                // The first enclosure for this system; else the first, whose system then
                // rules the item out.
                Enclosure candidate = readEnclosure(child, namespaces);
                if (!enclosure.present || (!isThisSystem(enclosure.os) && isThisSystem(candidate.os)))
                    enclosure = std::move(candidate);
            }
        } else if (auto local = namespaces.sparkleName(name); !local.empty()) {
            if (local == "version") item.versionString = textOf(child);
            else if (local == "shortVersionString") item.displayVersionString = textOf(child);
            else if (local == "minimumSystemVersion") item.minimumSystemVersion = textOf(child);
            else if (local == "releaseNotesLink") item.releaseNotesURL = textOf(child);
            else if (local == "channel") item.channel = textOf(child);
            else if (local == "criticalUpdate") readCritical(child, namespaces, item);
            else if (local == "tags") {
                for (auto tag = child.first_child(); tag; tag = tag.next_sibling()) {
                    const std::size_t inner = namespaces.enter(tag);
                    if (namespaces.sparkleName(tag.name()) == "criticalUpdate") readCritical(tag, namespaces, item);
                    namespaces.leave(inner);
                }
            }
        }
        namespaces.leave(mark);
    }
    if (item.versionString.empty()) item.versionString = enclosure.version;
    if (item.displayVersionString.empty()) item.displayVersionString = enclosure.shortVersion;
    if (item.versionString.empty()) return std::nullopt;
    item.fileURL = std::move(enclosure.url);
    item.contentLength = enclosure.length;
    item.type = std::move(enclosure.type);
    item.edSignature = std::move(enclosure.signature);
    item.os = std::move(enclosure.os);
    return item;
}

Error parseError(const std::string& detail) {
    return Error(SUSparkleErrorDomain, SUAppcastParseError,
                 {{NSLocalizedDescriptionKey, "An error occurred while parsing the update feed."},
                  {NSUnderlyingErrorKey, detail}});
}

}  // namespace

SUAppcast SUAppcast::parse(std::string_view xml) {
    pugi::xml_document document;
    const auto result = document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
    if (!result) throw parseError(std::string("not XML: ") + result.description());

    Namespaces namespaces;
    const auto rss = document.document_element();
    namespaces.enter(rss);
    if (namespaces.rssName(rss.name()) != "rss") throw parseError("the document is not an RSS feed");
    pugi::xml_node channel;
    for (auto child = rss.first_child(); child && !channel; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && std::strcmp(child.name(), "channel") == 0) channel = child;
    }
    if (!channel) throw parseError("the feed has no channel");
    namespaces.enter(channel);

    SUAppcast appcast;
    for (auto child = channel.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::size_t mark = namespaces.enter(child);
        if (namespaces.rssName(child.name()) == "item") {
            if (auto item = readItem(child, namespaces)) appcast.items_.push_back(std::move(*item));
        }
        namespaces.leave(mark);
    }
    return appcast;
}

std::optional<SUAppcastItem> SUAppcast::bestItem(std::string_view hostVersion, std::string_view systemVersion) const {
    const SUAppcastItem* best = nullptr;
    for (const auto& item : items_) {
        if (!item.channel.empty() || !isThisSystem(item.os) || item.fileURL.empty()) continue;
        if (!item.minimumSystemVersion.empty() &&
            SUStandardVersionComparator::compareVersion(systemVersion, item.minimumSystemVersion) < 0)
            continue;
        if (SUStandardVersionComparator::compareVersion(item.versionString, hostVersion) <= 0) continue;
        if (!best || SUStandardVersionComparator::compareVersion(item.versionString, best->versionString) > 0)
            best = &item;
    }
    if (!best) return std::nullopt;
    return *best;
}

}  // namespace sys
