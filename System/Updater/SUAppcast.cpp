#include "System/Updater/SUAppcast.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstring>
#include <mutex>
#include <utility>

#include "System/Foundation/Error.h"
#include "System/Updater/SUErrors.h"
#include "System/Updater/SUStandardVersionComparator.h"
#include "System/Updater/detail/UpdaterSupport.h"

namespace sys {

namespace {

// XML's own white space: what a feed may put around a value.
std::string_view trimmed(std::string_view text) {
    const char* blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::optional<std::uint64_t> lengthOf(std::string_view text) {
    text = trimmed(text);
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The namespace prefixes in scope while the feed is walked, innermost last, each marked
// with whether it is bound to the updater's namespace. Names of the RSS vocabulary have no
// prefix; the updater's have a prefix bound to its namespace.
class Namespaces {
public:
    // Takes the xmlns attributes of `node`; returns the mark to leave it with.
    std::size_t enter(const pugi::xml_node& node) {
        const std::size_t mark = bindings_.size();
        for (auto attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
            const char* name = attribute.name();
            if (name[0] != 'x' || std::strncmp(name, "xmlns", 5) != 0 || (name[5] != '\0' && name[5] != ':')) continue;
            const bool sparkle = std::strcmp(attribute.value(), SUAppcast::sparkleNamespace) == 0;
            bindings_.push_back({name[5] == ':' ? std::string_view(name + 6) : std::string_view(), sparkle});
        }
        return mark;
    }
    void leave(std::size_t mark) {
        while (bindings_.size() > mark) bindings_.pop_back();
    }

    // The local name when `qualified` (an element's or attribute's name) is in the updater's
    // namespace; empty otherwise. An attribute without a prefix is in no namespace.
    std::string_view sparkleName(std::string_view qualified, bool attribute = false) const {
        const auto colon = qualified.find(':');
        if (colon == std::string_view::npos) return !attribute && isSparkle({}) ? qualified : std::string_view();
        return isSparkle(qualified.substr(0, colon)) ? qualified.substr(colon + 1) : std::string_view();
    }
    // The name when `qualified` belongs to RSS: no prefix, and no default namespace of the
    // updater's.
    std::string_view rssName(std::string_view qualified) const {
        if (qualified.find(':') != std::string_view::npos || isSparkle({})) return {};
        return qualified;
    }

private:
    struct Binding {
        std::string_view prefix;
        bool sparkle;
    };

    bool isSparkle(std::string_view prefix) const {
        for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
            if (it->prefix == prefix) return it->sparkle;
        }
        return false;
    }

    std::vector<Binding> bindings_;
};

bool isThisSystem(std::string_view os) { return os.empty() || os == SUAppcast::thisOperatingSystem; }

// The trimmed text of a value the walk kept; empty for none.
std::string_view view(const char* text) { return text ? trimmed(text) : std::string_view(); }

// An enclosure's attributes, as the document holds them.
struct Enclosure {
    bool present = false;
    const char *url = nullptr, *length = nullptr, *type = nullptr, *version = nullptr, *shortVersion = nullptr,
               *signature = nullptr, *os = nullptr;
};

// One item as the document holds it: pointers to its values, which are measured and
// trimmed only when they are looked at (most of them only for the item that is chosen).
struct Record {
    // Needed to choose an item: their texts.
    const char *version = nullptr, *minimumSystemVersion = nullptr, *channel = nullptr, *criticalVersion = nullptr;
    // Needed only for the item chosen: their elements.
    pugi::xml_node title, date, shortVersion, releaseNotes, description;
    bool critical = false;
    Enclosure enclosure;

    std::string_view versionString() const { return version ? view(version) : view(enclosure.version); }

    SUAppcastItem item() const {
        SUAppcastItem item;
        item.title = view(title.text().get());
        item.dateString = view(date.text().get());
        item.versionString = versionString();
        item.displayVersionString = view(shortVersion.text().get());
        if (item.displayVersionString.empty()) item.displayVersionString = view(enclosure.shortVersion);
        item.minimumSystemVersion = view(minimumSystemVersion);
        item.releaseNotesURL = view(releaseNotes.text().get());
        item.itemDescription = description.text().get();
        item.channel = view(channel);
        item.os = view(enclosure.os);
        item.criticalUpdate = critical;
        item.criticalVersion = view(criticalVersion);
        item.fileURL = view(enclosure.url);
        if (enclosure.length) item.contentLength = lengthOf(enclosure.length);
        item.type = view(enclosure.type);
        item.edSignature = view(enclosure.signature);
        return item;
    }
};

}  // namespace

struct SUAppcast::Document {
    pugi::xml_document xml;
    std::vector<Record> records;
    std::once_flag itemsMade;
    std::vector<SUAppcastItem> items;
};

namespace {

Enclosure readEnclosure(const pugi::xml_node& node, Namespaces& namespaces) {
    Enclosure enclosure;
    enclosure.present = true;
    for (auto attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const std::string_view name = attribute.name();
        if (name == "url") enclosure.url = attribute.value();
        else if (name == "length") enclosure.length = attribute.value();
        else if (name == "type") enclosure.type = attribute.value();
        else if (auto local = namespaces.sparkleName(name, true); !local.empty()) {
            if (local == "version") enclosure.version = attribute.value();
            else if (local == "shortVersionString") enclosure.shortVersion = attribute.value();
            else if (local == "edSignature") enclosure.signature = attribute.value();
            else if (local == "os") enclosure.os = attribute.value();
        }
    }
    return enclosure;
}

void readCritical(const pugi::xml_node& node, Namespaces& namespaces, Record& record) {
    record.critical = true;
    for (auto attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        if (namespaces.sparkleName(attribute.name(), true) == "version") record.criticalVersion = attribute.value();
    }
}

bool readItem(const pugi::xml_node& node, Namespaces& namespaces, Record& record) {
    for (auto child = node.first_child(); child; child = child.next_sibling()) {
        // Text and comments have no name.
        const std::string_view name = child.name();
        if (name.empty()) continue;
        const std::size_t mark = namespaces.enter(child);
        if (auto rss = namespaces.rssName(name); !rss.empty()) {
            if (rss == "title") record.title = child;
            else if (rss == "pubDate") record.date = child;
            else if (rss == "description") record.description = child;
            else if (rss == "enclosure") {
                // The first enclosure for this system; else the first, whose system then
                // rules the item out.
                Enclosure candidate = readEnclosure(child, namespaces);
                if (!record.enclosure.present ||
                    (!isThisSystem(view(record.enclosure.os)) && isThisSystem(view(candidate.os))))
                    record.enclosure = candidate;
            }
        } else if (auto local = namespaces.sparkleName(name); !local.empty()) {
            if (local == "version") record.version = child.text().get();
            else if (local == "shortVersionString") record.shortVersion = child;
            else if (local == "minimumSystemVersion") record.minimumSystemVersion = child.text().get();
            else if (local == "releaseNotesLink") record.releaseNotes = child;
            else if (local == "channel") record.channel = child.text().get();
            else if (local == "criticalUpdate") readCritical(child, namespaces, record);
            else if (local == "tags") {
                for (auto tag = child.first_child(); tag; tag = tag.next_sibling()) {
                    const std::size_t inner = namespaces.enter(tag);
                    if (namespaces.sparkleName(tag.name()) == "criticalUpdate") readCritical(tag, namespaces, record);
                    namespaces.leave(inner);
                }
            }
        }
        namespaces.leave(mark);
    }
    // An element's empty version gives way to the enclosure's.
    if (record.version && view(record.version).empty()) record.version = nullptr;
    return !record.versionString().empty();
}

Error parseError(const std::string& reason) {
    return detail::updaterError(SUAppcastParseError, "An error occurred while parsing the update feed.",
                                makeError(Error::withDescription(SUSparkleErrorDomain, SUAppcastParseError, reason)));
}

}  // namespace

SUAppcast SUAppcast::parse(std::string_view xml) {
    auto document = std::make_shared<Document>();
    const auto result = document->xml.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
    if (!result) throw parseError(std::string("not XML: ") + result.description());

    Namespaces namespaces;
    const auto rss = document->xml.document_element();
    namespaces.enter(rss);
    if (namespaces.rssName(rss.name()) != "rss") throw parseError("the document is not an RSS feed");
    const auto channel = rss.child("channel");
    if (!channel) throw parseError("the feed has no channel");
    namespaces.enter(channel);

    std::size_t count = 0;
    for (auto child = channel.first_child(); child; child = child.next_sibling()) ++count;
    document->records.reserve(count);
    for (auto child = channel.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::size_t mark = namespaces.enter(child);
        if (namespaces.rssName(child.name()) == "item") {
            auto& records = document->records;
            if (!readItem(child, namespaces, records.emplace_back())) records.pop_back();
        }
        namespaces.leave(mark);
    }
    SUAppcast appcast;
    appcast.document_ = std::move(document);
    return appcast;
}

const std::vector<SUAppcastItem>& SUAppcast::items() const {
    std::call_once(document_->itemsMade, [this] {
        document_->items.reserve(document_->records.size());
        for (const auto& record : document_->records) document_->items.push_back(record.item());
    });
    return document_->items;
}

std::optional<SUAppcastItem> SUAppcast::bestItem(std::string_view hostVersion, std::string_view systemVersion) const {
    const Record* best = nullptr;
    std::string_view bestVersion;
    for (const auto& record : document_->records) {
        if (!view(record.channel).empty() || !isThisSystem(view(record.enclosure.os)) ||
            view(record.enclosure.url).empty())
            continue;
        const std::string_view minimum = view(record.minimumSystemVersion);
        if (!minimum.empty() && SUStandardVersionComparator::compareVersion(systemVersion, minimum) < 0) continue;
        const std::string_view version = record.versionString();
        if (SUStandardVersionComparator::compareVersion(version, hostVersion) <= 0) continue;
        if (!best || SUStandardVersionComparator::compareVersion(version, bestVersion) > 0) {
            best = &record;
            bestVersion = version;
        }
    }
    if (!best) return std::nullopt;
    return best->item();
}

}  // namespace sys
