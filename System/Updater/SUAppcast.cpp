#include "System/Updater/SUAppcast.h"

#include <pugixml.hpp>

#include <cctype>
#include <charconv>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "System/Foundation/Data.h"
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

// The namespace prefixes in scope while the feed is walked, each with the stack of its
// bindings (innermost last), marked with whether it is bound to the updater's namespace.
// Names of the RSS vocabulary have no prefix; the updater's have a prefix bound to its
// namespace. A lookup costs the same however many declarations are in scope.
class Namespaces {
public:
    // Takes the xmlns attributes of `node`; returns the mark to leave it with.
    std::size_t enter(const pugi::xml_node& node) {
        const std::size_t mark = declared_.size();
        for (auto attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
            const char* name = attribute.name();
            if (name[0] != 'x' || std::strncmp(name, "xmlns", 5) != 0 || (name[5] != '\0' && name[5] != ':')) continue;
            const std::string_view prefix = name[5] == ':' ? std::string_view(name + 6) : std::string_view();
            bindings_[prefix].push_back(std::strcmp(attribute.value(), SUAppcast::sparkleNamespace) == 0);
            declared_.push_back(prefix);
        }
        if (declared_.size() != mark) forget();
        return mark;
    }
    void leave(std::size_t mark) {
        if (declared_.size() > mark) forget();
        while (declared_.size() > mark) {
            auto found = bindings_.find(declared_.back());
            found->second.pop_back();
            if (found->second.empty()) bindings_.erase(found);
            declared_.pop_back();
        }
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
    bool isSparkle(std::string_view prefix) const {
        // Most elements declare nothing: the last answers for the default namespace and for
        // one prefix hold until a declaration comes or goes.
        Cached& cached = prefix.empty() ? default_ : named_;
        if (cached.valid && cached.prefix == prefix) return cached.sparkle;
        const auto found = bindings_.find(prefix);
        cached = {true, prefix, found != bindings_.end() && found->second.back()};
        return cached.sparkle;
    }
    void forget() { default_.valid = named_.valid = false; }

    struct Cached {
        bool valid = false;
        std::string_view prefix;
        bool sparkle = false;
    };

    std::unordered_map<std::string_view, std::vector<bool>> bindings_;
    std::vector<std::string_view> declared_;
    mutable Cached default_, named_;
};

bool isThisSystem(std::string_view os) { return os.empty() || os == SUAppcast::thisOperatingSystem; }

// The trimmed text of a value the walk kept; empty for none.
std::string_view view(const char* text) { return text ? trimmed(text) : std::string_view(); }

// An enclosure's attributes, as the document holds them.
struct Enclosure {
    bool present = false;
    const char *url = nullptr, *length = nullptr, *type = nullptr, *version = nullptr, *shortVersion = nullptr,
               *signature = nullptr, *os = nullptr;
    // A delta from an older version: never a whole update.
    bool delta = false;
};

// The elements a feed may give once per language ("xml:lang"): the first, and any others.
struct Localized {
    pugi::xml_node first;
    std::vector<pugi::xml_node> others;

    void add(const pugi::xml_node& node) {
        if (!first) first = node;
        else others.push_back(node);
    }
};

bool sameLanguage(std::string_view a, std::string_view b, bool primaryOnly) {
    if (primaryOnly) {
        a = a.substr(0, a.find_first_of("-_"));
        b = b.substr(0, b.find_first_of("-_"));
    }
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// The element for a person reading `languages` (best first): one in the first of their
// languages there is, by the whole tag and then by the language alone; else the one without
// a language; else the first.
pugi::xml_node choose(const Localized& localized, const std::vector<std::string>& languages) {
    if (localized.others.empty()) return localized.first;
    std::vector<pugi::xml_node> all{localized.first};
    all.insert(all.end(), localized.others.begin(), localized.others.end());
    auto languageOf = [](const pugi::xml_node& node) { return std::string_view(node.attribute("xml:lang").value()); };
    for (const auto& language : languages) {
        for (bool primaryOnly : {false, true}) {
            for (const auto& node : all) {
                if (!languageOf(node).empty() && sameLanguage(languageOf(node), language, primaryOnly)) return node;
            }
        }
    }
    for (const auto& node : all) {
        if (languageOf(node).empty()) return node;
    }
    return localized.first;
}

// One item as the document holds it: pointers to its values, which are measured and
// trimmed only when they are looked at (most of them only for the item that is chosen).
struct Record {
    // Needed to choose an item: their texts.
    const char *version = nullptr, *minimumSystemVersion = nullptr, *maximumSystemVersion = nullptr,
               *channel = nullptr, *criticalVersion = nullptr;
    bool informational = false;
    std::vector<const char*> informationalBelow;
    // Needed only for the item chosen: their elements.
    pugi::xml_node title, date, shortVersion, link;
    Localized releaseNotes, description;
    bool critical = false;
    Enclosure enclosure;

    std::string_view versionString() const { return version ? view(version) : view(enclosure.version); }

    bool isInformationOnly(std::string_view hostVersion) const {
        if (!informational) return false;
        if (informationalBelow.empty()) return true;
        for (const char* below : informationalBelow) {
            if (SUStandardVersionComparator::compareVersion(hostVersion, view(below)) < 0) return true;
        }
        return false;
    }
};

// An address of the feed taken against the feed's own address, so a feed may name its
// archives and notes relative to itself.
std::string resolved(std::string_view text, const std::optional<URL>& base) {
    if (text.empty() || !base) return std::string(text);
    const auto url = URL::string(text, *base);
    return url ? url->absoluteString() : std::string(text);
}

}  // namespace

struct SUAppcast::Document {
    // The feed's bytes when the document was parsed in them.
    Data bytes;
    pugi::xml_document xml;
    std::optional<URL> address;
    std::vector<std::string> languages;
    std::vector<Record> records;
    std::once_flag itemsMade;
    std::vector<SUAppcastItem> items;

    SUAppcastItem item(const Record& record) const {
        SUAppcastItem item;
        item.title = view(record.title.text().get());
        item.dateString = view(record.date.text().get());
        item.versionString = record.versionString();
        item.displayVersionString = view(record.shortVersion.text().get());
        if (item.displayVersionString.empty()) item.displayVersionString = view(record.enclosure.shortVersion);
        item.minimumSystemVersion = view(record.minimumSystemVersion);
        item.maximumSystemVersion = view(record.maximumSystemVersion);
        item.releaseNotesURL = resolved(view(choose(record.releaseNotes, languages).text().get()), address);
        item.infoURL = resolved(view(record.link.text().get()), address);
        item.itemDescription = choose(record.description, languages).text().get();
        item.channel = view(record.channel);
        item.os = view(record.enclosure.os);
        item.criticalUpdate = record.critical;
        item.criticalVersion = view(record.criticalVersion);
        item.informationalUpdate = record.informational;
        for (const char* below : record.informationalBelow)
            item.informationalUpdateBelowVersions.emplace_back(view(below));
        item.fileURL = resolved(view(record.enclosure.url), address);
        if (record.enclosure.length) item.contentLength = lengthOf(record.enclosure.length);
        item.type = view(record.enclosure.type);
        item.edSignature = view(record.enclosure.signature);
        return item;
    }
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
            else if (local == "deltaFrom") enclosure.delta = true;
        }
    }
    return enclosure;
}

void readInformational(const pugi::xml_node& node, Namespaces& namespaces, Record& record) {
    record.informational = true;
    for (auto below = node.first_child(); below; below = below.next_sibling()) {
        const std::size_t mark = namespaces.enter(below);
        if (namespaces.sparkleName(below.name()) == "belowVersion" && !view(below.text().get()).empty())
            record.informationalBelow.push_back(below.text().get());
        namespaces.leave(mark);
    }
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
            else if (rss == "description") record.description.add(child);
            else if (rss == "link") record.link = child;
            else if (rss == "enclosure") {
                // The first enclosure for this system; else the first, whose system then
                // rules the item out. A delta is no update by itself.
                Enclosure candidate = readEnclosure(child, namespaces);
                if (!candidate.delta && (!record.enclosure.present || (!isThisSystem(view(record.enclosure.os)) &&
                                                                       isThisSystem(view(candidate.os)))))
                    record.enclosure = candidate;
            }
        } else if (auto local = namespaces.sparkleName(name); !local.empty()) {
            if (local == "version") record.version = child.text().get();
            else if (local == "shortVersionString") record.shortVersion = child;
            else if (local == "minimumSystemVersion") record.minimumSystemVersion = child.text().get();
            else if (local == "maximumSystemVersion") record.maximumSystemVersion = child.text().get();
            else if (local == "releaseNotesLink") record.releaseNotes.add(child);
            else if (local == "informationalUpdate") readInformational(child, namespaces, record);
            else if (local == "channel") record.channel = child.text().get();
            else if (local == "criticalUpdate") readCritical(child, namespaces, record);
            else if (local == "tags") {
                for (auto tag = child.first_child(); tag; tag = tag.next_sibling()) {
                    const std::size_t inner = namespaces.enter(tag);
                    const auto tagName = namespaces.sparkleName(tag.name());
                    if (tagName == "criticalUpdate") readCritical(tag, namespaces, record);
                    else if (tagName == "informationalUpdate") readInformational(tag, namespaces, record);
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
    return detail::updaterError(SUAppcastParseError, detail::localizedText("An error occurred while parsing the update feed."),
                                makeError(Error::withDescription(SUSparkleErrorDomain, SUAppcastParseError, reason)));
}

}  // namespace

SUAppcast SUAppcast::parse(std::string_view xml, std::optional<URL> address, std::vector<std::string> languages) {
    auto document = std::make_shared<Document>();
    document->address = std::move(address);
    document->languages = std::move(languages);
    const auto result = document->xml.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
    if (!result) throw parseError(std::string("not XML: ") + result.description());
    return read(std::move(document));
}

SUAppcast SUAppcast::parse(Data xml, std::optional<URL> address, std::vector<std::string> languages) {
    auto document = std::make_shared<Document>();
    document->address = std::move(address);
    document->languages = std::move(languages);
    document->bytes = std::move(xml);
    auto& bytes = document->bytes.vector();
    const auto result = document->xml.load_buffer_inplace(bytes.data(), bytes.size(), pugi::parse_default,
                                                          pugi::encoding_auto);
    if (!result) throw parseError(std::string("not XML: ") + result.description());
    return read(std::move(document));
}

SUAppcast SUAppcast::read(std::shared_ptr<Document> document) {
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
        for (const auto& record : document_->records) document_->items.push_back(document_->item(record));
    });
    return document_->items;
}

std::optional<SUAppcastItem> SUAppcast::bestItem(std::string_view hostVersion, std::string_view systemVersion) const {
    const Record* best = nullptr;
    std::string_view bestVersion;
    for (const auto& record : document_->records) {
        if (!view(record.channel).empty() || !isThisSystem(view(record.enclosure.os))) continue;
        const std::string_view minimum = view(record.minimumSystemVersion);
        if (!minimum.empty() && SUStandardVersionComparator::compareVersion(systemVersion, minimum) < 0) continue;
        const std::string_view maximum = view(record.maximumSystemVersion);
        if (!maximum.empty() && SUStandardVersionComparator::compareVersion(systemVersion, maximum) > 0) continue;
        const std::string_view version = record.versionString();
        if (SUStandardVersionComparator::compareVersion(version, hostVersion) <= 0) continue;
        // An update to install needs its archive; one to read about needs none.
        if (view(record.enclosure.url).empty() && !record.isInformationOnly(hostVersion)) continue;
        if (!best || SUStandardVersionComparator::compareVersion(version, bestVersion) > 0) {
            best = &record;
            bestVersion = version;
        }
    }
    if (!best) return std::nullopt;
    return document_->item(*best);
}

}  // namespace sys
