#include "System/Updater/SUAppcast.h"

#include <pugixml.hpp>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "System/Foundation/Data.h"
#include "System/Foundation/Error.h"
#include "System/Updater/SUErrors.h"
#include "System/Updater/SUStandardVersionComparator.h"
#include "System/Updater/detail/UpdaterSupport.h"

namespace sys {

namespace {

// XML's own white space: what a feed may put around a value.
// Looked at one byte at a time: a value has few blanks around it, if any.
std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t first = 0, last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::optional<std::uint64_t> lengthOf(std::string_view text) {
    text = trimmed(text);
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The namespace prefixes bound to the updater's namespace while the feed is walked, with a
// log of the changes each element's declarations made, undone as the walk leaves it. Names
// of the RSS vocabulary have no prefix; the updater's have a prefix bound to its namespace.
// A declaration costs the same however many are in scope, and one of another namespace
// costs nothing more when its prefix was not the updater's.
class Namespaces {
public:
    // Takes the xmlns attributes of `node`; returns the mark to leave it with.
    std::size_t enter(const pugi::xml_node& node) {
        const std::size_t mark = changes_.size();
        for (auto attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
            const char* name = attribute.name();
            if (name[0] != 'x' || std::strncmp(name, "xmlns", 5) != 0 || (name[5] != '\0' && name[5] != ':')) continue;
            const std::string_view prefix = name[5] == ':' ? std::string_view(name + 6) : std::string_view();
            const bool sparkle = std::strcmp(attribute.value(), SUAppcast::sparkleNamespace) == 0;
            const bool was = sparkle_.contains(prefix);
            if (was == sparkle) continue;
            changes_.push_back({prefix, was});
            if (sparkle) sparkle_.insert(prefix);
            else sparkle_.erase(prefix);
        }
        if (changes_.size() != mark) forget();
        return mark;
    }
    void leave(std::size_t mark) {
        if (changes_.size() > mark) forget();
        while (changes_.size() > mark) {
            const Change& change = changes_.back();
            if (change.wasSparkle) sparkle_.insert(change.prefix);
            else sparkle_.erase(change.prefix);
            changes_.pop_back();
        }
    }

    // A name of the feed split at its prefix. The prefix's first eight bytes are kept as one
    // number too, so that it is told from the last one looked up at once.
    struct Name {
        std::string_view prefix, local;
        bool prefixed = false;
        std::uint64_t prefixKey = 0;
    };
    static Name split(const char* qualified) {
        std::size_t colon = 0;
        std::uint64_t key = 0;
        for (; qualified[colon] && qualified[colon] != ':'; ++colon) {
            if (colon < 8) key |= std::uint64_t(static_cast<unsigned char>(qualified[colon])) << (8 * colon);
        }
        if (!qualified[colon]) return {{}, std::string_view(qualified, colon), false, 0};
        const char* local = qualified + colon + 1;
        return {std::string_view(qualified, colon), std::string_view(local, std::strlen(local)), true, key};
    }

    // The local name when `name` (an element's or attribute's) is in the updater's
    // namespace; empty otherwise. An attribute without a prefix is in no namespace.
    std::string_view sparkleName(const Name& name, bool attribute = false) const {
        if (!name.prefixed) return !attribute && isSparkle({}, 0) ? name.local : std::string_view();
        return isSparkle(name.prefix, name.prefixKey) ? name.local : std::string_view();
    }
    std::string_view sparkleName(const char* qualified, bool attribute = false) const {
        return sparkleName(split(qualified), attribute);
    }
    // The name when it belongs to RSS: no prefix, and no default namespace of the updater's.
    std::string_view rssName(const Name& name) const {
        if (name.prefixed || isSparkle({}, 0)) return {};
        return name.local;
    }
    std::string_view rssName(const char* qualified) const { return rssName(split(qualified)); }

private:
    bool isSparkle(std::string_view prefix, std::uint64_t key) const {
        // Most elements declare nothing: the last answers for the default namespace and for
        // one prefix hold until a declaration comes or goes.
        Cached& cached = prefix.empty() ? default_ : named_;
        if (cached.valid && cached.key == key && cached.prefix.size() == prefix.size() &&
            (prefix.size() <= 8 || cached.prefix == prefix))
            return cached.sparkle;
        cached = {true, prefix, key, sparkle_.contains(prefix)};
        return cached.sparkle;
    }
    void forget() { default_.valid = named_.valid = false; }

    struct Change {
        std::string_view prefix;
        bool wasSparkle;
    };
    struct Cached {
        bool valid = false;
        std::string_view prefix;
        std::uint64_t key = 0;
        bool sparkle = false;
    };

    std::unordered_set<std::string_view> sparkle_;
    std::vector<Change> changes_;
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

// What choosing an item needs, kept for every item of the feed: pointers to its texts,
// measured and trimmed only when they are looked at.
struct Record {
    pugi::xml_node node;
    const char *version = nullptr, *minimumSystemVersion = nullptr, *maximumSystemVersion = nullptr,
               *channel = nullptr;
    // Of the enclosure taken: its address, version and system.
    const char *url = nullptr, *enclosureVersion = nullptr, *os = nullptr;
    bool informational = false;
    std::vector<const char*> informationalBelow;

    std::string_view versionString() const { return version ? view(version) : view(enclosureVersion); }

    bool isInformationOnly(std::string_view hostVersion) const {
        if (!informational) return false;
        if (informationalBelow.empty()) return true;
        for (const char* below : informationalBelow) {
            if (SUStandardVersionComparator::compareVersion(hostVersion, view(below)) < 0) return true;
        }
        return false;
    }
};

// The rest of an item, read again only for the items made into values (for a choice, only
// the one chosen): a feed of thousands of releases keeps little more than its document.
struct Details {
    pugi::xml_node title, date, shortVersion, link;
    Localized releaseNotes, description;
    bool critical = false;
    const char* criticalVersion = nullptr;
    Enclosure enclosure;
};

// An address of the feed taken against the feed's own address, so a feed may name its
// archives and notes relative to itself.
std::string resolved(std::string_view text, const std::optional<URL>& base) {
    if (text.empty() || !base) return std::string(text);
    const auto url = URL::string(text, *base);
    return url ? url->absoluteString() : std::string(text);
}

Enclosure readEnclosure(const pugi::xml_node& node, Namespaces& namespaces) {
    Enclosure enclosure;
    enclosure.present = true;
    for (auto attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const auto name = Namespaces::split(attribute.name());
        if (!name.prefixed) {
            if (name.local == "url") enclosure.url = attribute.value();
            else if (name.local == "length") enclosure.length = attribute.value();
            else if (name.local == "type") enclosure.type = attribute.value();
        } else if (auto local = namespaces.sparkleName(name, true); !local.empty()) {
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
        if (namespaces.sparkleName(below.name()) == "belowVersion" && !view(below.child_value()).empty())
            record.informationalBelow.push_back(below.child_value());
        namespaces.leave(mark);
    }
}

void readCritical(const pugi::xml_node& node, Namespaces& namespaces, Details* details) {
    if (!details) return;
    details->critical = true;
    for (auto attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        if (namespaces.sparkleName(attribute.name(), true) == "version") details->criticalVersion = attribute.value();
    }
}

// Reads the item at `node`, whose own declarations `namespaces` has taken: into `record`
// what the choice needs, into `details` (when given) the rest. False for an item without a
// version, which is left out.
bool readItem(const pugi::xml_node& node, Namespaces& namespaces, Record& record, Details* details) {
    record.node = node;
    Enclosure enclosure;
    for (auto child = node.first_child(); child; child = child.next_sibling()) {
        // Text and comments have no name.
        const char* qualified = child.name();
        if (!*qualified) continue;
        const std::size_t mark = namespaces.enter(child);
        const auto name = Namespaces::split(qualified);
        if (auto rss = namespaces.rssName(name); !rss.empty()) {
            if (rss == "enclosure") {
                // The first enclosure for this system; else the first, whose system then
                // rules the item out. A delta is no update by itself.
                Enclosure candidate = readEnclosure(child, namespaces);
                if (!candidate.delta &&
                    (!enclosure.present || (!isThisSystem(view(enclosure.os)) && isThisSystem(view(candidate.os)))))
                    enclosure = candidate;
            } else if (details) {
                if (rss == "title") details->title = child;
                else if (rss == "pubDate") details->date = child;
                else if (rss == "description") details->description.add(child);
                else if (rss == "link") details->link = child;
            }
        } else if (auto local = namespaces.sparkleName(name); !local.empty()) {
            if (local == "version") record.version = child.child_value();
            else if (local == "minimumSystemVersion") record.minimumSystemVersion = child.child_value();
            else if (local == "maximumSystemVersion") record.maximumSystemVersion = child.child_value();
            else if (local == "informationalUpdate") readInformational(child, namespaces, record);
            else if (local == "channel") record.channel = child.child_value();
            else if (local == "criticalUpdate") readCritical(child, namespaces, details);
            else if (local == "tags") {
                for (auto tag = child.first_child(); tag; tag = tag.next_sibling()) {
                    const std::size_t inner = namespaces.enter(tag);
                    const auto tagName = namespaces.sparkleName(tag.name());
                    if (tagName == "criticalUpdate") readCritical(tag, namespaces, details);
                    else if (tagName == "informationalUpdate") readInformational(tag, namespaces, record);
                    namespaces.leave(inner);
                }
            } else if (details) {
                if (local == "shortVersionString") details->shortVersion = child;
                else if (local == "releaseNotesLink") details->releaseNotes.add(child);
            }
        }
        namespaces.leave(mark);
    }
    record.url = enclosure.url;
    record.enclosureVersion = enclosure.version;
    record.os = enclosure.os;
    if (details) details->enclosure = enclosure;
    // An element's empty version gives way to the enclosure's.
    if (record.version && view(record.version).empty()) record.version = nullptr;
    return !record.versionString().empty();
}

}  // namespace

struct SUAppcast::Document {
    // The feed's bytes when the document was parsed in them.
    Data bytes;
    pugi::xml_document xml;
    // The namespaces in scope of every item: those the feed's root and its channel declare.
    Namespaces itemScope;
    std::optional<URL> address;
    std::vector<std::string> languages;
    std::vector<Record> records;
    std::once_flag itemsMade;
    std::vector<SUAppcastItem> items;

    // The item of `record` as a value, its details read again in `namespaces`, the items'
    // scope.
    SUAppcastItem item(const Record& record, Namespaces& namespaces) const {
        Record again;
        Details details;
        const std::size_t mark = namespaces.enter(record.node);
        readItem(record.node, namespaces, again, &details);
        namespaces.leave(mark);

        SUAppcastItem item;
        item.title = view(details.title.child_value());
        item.dateString = view(details.date.child_value());
        item.versionString = record.versionString();
        item.displayVersionString = view(details.shortVersion.child_value());
        if (item.displayVersionString.empty()) item.displayVersionString = view(details.enclosure.shortVersion);
        item.minimumSystemVersion = view(record.minimumSystemVersion);
        item.maximumSystemVersion = view(record.maximumSystemVersion);
        item.releaseNotesURL = resolved(view(choose(details.releaseNotes, languages).child_value()), address);
        item.infoURL = resolved(view(details.link.child_value()), address);
        item.itemDescription = choose(details.description, languages).child_value();
        item.channel = view(record.channel);
        item.os = view(record.os);
        item.criticalUpdate = details.critical;
        item.criticalVersion = view(details.criticalVersion);
        item.informationalUpdate = record.informational;
        for (const char* below : record.informationalBelow)
            item.informationalUpdateBelowVersions.emplace_back(view(below));
        item.fileURL = resolved(view(record.url), address);
        if (details.enclosure.length) item.contentLength = lengthOf(details.enclosure.length);
        item.type = view(details.enclosure.type);
        item.edSignature = view(details.enclosure.signature);
        return item;
    }
};

namespace {

// An element's text is kept in the element itself, not in a node of its own: half the
// nodes of a feed, which are made and then walked. The text an element gives is the same.
constexpr unsigned parseOptions = pugi::parse_default | pugi::parse_embed_pcdata;

Error parseError(const std::string& reason) {
    return detail::updaterError(SUAppcastParseError, detail::localizedText("An error occurred while parsing the update feed."),
                                makeError(Error::withDescription(SUSparkleErrorDomain, SUAppcastParseError, reason)));
}

}  // namespace

SUAppcast SUAppcast::parse(std::string_view xml, std::optional<URL> address, std::vector<std::string> languages) {
    auto document = std::make_shared<Document>();
    document->address = std::move(address);
    document->languages = std::move(languages);
    const auto result = document->xml.load_buffer(xml.data(), xml.size(), parseOptions, pugi::encoding_auto);
    if (!result) throw parseError(std::string("not XML: ") + result.description());
    return read(std::move(document));
}

SUAppcast SUAppcast::parse(Data xml, std::optional<URL> address, std::vector<std::string> languages) {
    auto document = std::make_shared<Document>();
    document->address = std::move(address);
    document->languages = std::move(languages);
    document->bytes = std::move(xml);
    auto& bytes = document->bytes.vector();
    const auto result = document->xml.load_buffer_inplace(bytes.data(), bytes.size(), parseOptions, pugi::encoding_auto);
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
    document->itemScope = namespaces;

    std::size_t count = 0;
    for (auto child = channel.first_child(); child; child = child.next_sibling()) ++count;
    auto& records = document->records;
    records.reserve(count);
    for (auto child = channel.first_child(); child; child = child.next_sibling()) {
        // Of what the parse keeps, only elements have names.
        const char* name = child.name();
        if (!*name) continue;
        const std::size_t mark = namespaces.enter(child);
        if (namespaces.rssName(name) == "item" && !readItem(child, namespaces, records.emplace_back(), nullptr))
            records.pop_back();
        namespaces.leave(mark);
    }
    SUAppcast appcast;
    appcast.document_ = std::move(document);
    return appcast;
}

const std::vector<SUAppcastItem>& SUAppcast::items() const {
    std::call_once(document_->itemsMade, [this] {
        Namespaces namespaces = document_->itemScope;
        document_->items.reserve(document_->records.size());
        for (const auto& record : document_->records) document_->items.push_back(document_->item(record, namespaces));
    });
    return document_->items;
}

namespace {

// How a system of one version stands to the limits items give. Feeds give most of their
// items the same limit: each text is compared once in a row.
class SystemOrder {
public:
    explicit SystemOrder(std::string_view system) : system_(system) {}
    int operator()(std::string_view limit) {
        if (!valid_ || limit != limit_) {
            order_ = SUStandardVersionComparator::compareVersion(system_, limit);
            limit_ = limit;
            valid_ = true;
        }
        return order_;
    }

private:
    std::string_view system_, limit_;
    int order_ = 0;
    bool valid_ = false;
};

}  // namespace

std::optional<SUAppcastItem> SUAppcast::bestItem(std::string_view hostVersion, std::string_view systemVersion) const {
    const Record* best = nullptr;
    std::string_view bestVersion;
    SystemOrder toMinimum(systemVersion), toMaximum(systemVersion);
    for (const auto& record : document_->records) {
        if (!view(record.channel).empty() || !isThisSystem(view(record.os))) continue;
        const std::string_view minimum = view(record.minimumSystemVersion);
        if (!minimum.empty() && toMinimum(minimum) < 0) continue;
        const std::string_view maximum = view(record.maximumSystemVersion);
        if (!maximum.empty() && toMaximum(maximum) > 0) continue;
        const std::string_view version = record.versionString();
        if (SUStandardVersionComparator::compareVersion(version, hostVersion) <= 0) continue;
        // An update to install needs its archive; one to read about needs none.
        if (view(record.url).empty() && !record.isInformationOnly(hostVersion)) continue;
        if (!best || SUStandardVersionComparator::compareVersion(version, bestVersion) > 0) {
            best = &record;
            bestVersion = version;
        }
    }
    if (!best) return std::nullopt;
    Namespaces namespaces = document_->itemScope;
    return document_->item(*best, namespaces);
}

}  // namespace sys
