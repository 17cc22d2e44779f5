#include "System/Foundation/PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>

#include "System/Foundation/Error.h"
#include "System/Foundation/PropertyListSupport.h"
#include "System/Foundation/StringUnicode.h"
#include "System/Foundation/URL.h"

namespace sys {

namespace {

struct NodeDeleter {
    void operator()(plist_t node) const {
        if (node) plist_free(node);
    }
};
using Node = std::unique_ptr<void, NodeDeleter>;

Error corruptError(const std::string& detail) {
    return Error(NSCocoaErrorDomain, NSPropertyListReadCorruptError,
                 {{NSLocalizedDescriptionKey,
                   "The data couldn\u2019t be read because it isn\u2019t in the correct format."},
                  {"NSDebugDescription", detail}});
}

Error invalidError(const std::string& detail) {
    return Error(NSCocoaErrorDomain, NSPropertyListWriteInvalidError,
                 {{NSLocalizedDescriptionKey,
                   "The property list couldn\u2019t be written: " + detail + "."}});
}

// libplist keeps dates as whole seconds since 2001 in 32 bits, plus microseconds.
bool splitDate(const Date& date, std::int32_t& seconds, std::int32_t& micros) {
    double t = date.timeIntervalSinceReferenceDate();
    if (!std::isfinite(t)) return false;
    double whole = std::floor(t);
    if (whole < std::numeric_limits<std::int32_t>::min() ||
        whole > std::numeric_limits<std::int32_t>::max())
        return false;
    auto us = static_cast<std::int64_t>(std::llround((t - whole) * 1e6));
    auto s = static_cast<std::int64_t>(whole);
    if (us >= 1000000) {
        us -= 1000000;
        s += 1;
        if (s > std::numeric_limits<std::int32_t>::max()) return false;
    }
    seconds = static_cast<std::int32_t>(s);
    micros = static_cast<std::int32_t>(us);
    return true;
}

// Why text cannot be kept as a string of a list, or nullopt when it can: the binary format
// holds text as UTF-16 and XML is UTF-8, so other bytes would be cut off or garble the file,
// and the library ends text at a NUL. `noun` names the text ("string", "key").
std::optional<std::string> textProblem(std::string_view text, const char* noun) {
    if (text.find('\0') != std::string_view::npos)
        return std::string("a ") + noun + " holds a NUL character";
    if (!isValidUTF8(text)) return std::string("a ") + noun + " is not valid UTF-8 text";
    return std::nullopt;
}

std::string tooDeep() {
    return "arrays and dictionaries nest deeper than " + std::to_string(PropertyList::maxDepth) +
           " levels";
}

// Throws when the stored formats cannot carry the value or anything in it, so that nothing
// is ever written shortened or unreadable. `level`: how many arrays and dictionaries hold it.
void checkStorable(const PropertyList& value, const std::string& where, std::size_t level) {
    auto fail = [&](const std::string& problem) {
        return invalidError(problem + " (at " + where + ")");
    };
    switch (value.type()) {
        case PropertyList::Type::null:
            throw fail("a property list cannot hold a null value");
        case PropertyList::Type::string:
            if (auto problem = textProblem(*value.getIf<std::string>(), "string"))
                throw fail(*problem);
            return;
        case PropertyList::Type::date: {
            std::int32_t seconds = 0, micros = 0;
            if (!splitDate(*value.getIf<Date>(), seconds, micros))
                throw fail("a date lies outside the years 1933 to 2069");
            return;
        }
        case PropertyList::Type::array: {
            if (level >= PropertyList::maxDepth) throw fail(tooDeep());
            const auto& items = *value.getIf<PlistArray>();
            for (std::size_t i = 0; i < items.size(); ++i)
                checkStorable(items[i], where + "[" + std::to_string(i) + "]", level + 1);
            return;
        }
        case PropertyList::Type::dictionary:
            if (level >= PropertyList::maxDepth) throw fail(tooDeep());
            for (const auto& [key, item] : *value.getIf<PlistDictionary>()) {
                if (auto problem = textProblem(key, "key")) throw fail(*problem);
                checkStorable(item, where + "." + key, level + 1);
            }
            return;
        default:
            return;
    }
}

// The library's tree of a value that checkStorable passed.
Node toNode(const PropertyList& value) {
    switch (value.type()) {
        case PropertyList::Type::boolean:
            return Node(plist_new_bool(*value.getIf<bool>() ? 1 : 0));
        case PropertyList::Type::integer:
            // Stored as the library's 64-bit integer; negative values survive both formats.
            return Node(plist_new_uint(static_cast<std::uint64_t>(*value.getIf<std::int64_t>())));
        case PropertyList::Type::real:
            return Node(plist_new_real(*value.getIf<double>()));
        case PropertyList::Type::string:
            return Node(plist_new_string(value.getIf<std::string>()->c_str()));
        case PropertyList::Type::data: {
            const auto& d = *value.getIf<Data>();
            return Node(plist_new_data(reinterpret_cast<const char*>(d.bytes()), d.count()));
        }
        case PropertyList::Type::date: {
            std::int32_t seconds = 0, micros = 0;
            splitDate(*value.getIf<Date>(), seconds, micros);
            return Node(plist_new_date(seconds, micros));
        }
        case PropertyList::Type::array: {
            Node array(plist_new_array());
            for (const auto& item : *value.getIf<PlistArray>())
                plist_array_append_item(array.get(), toNode(item).release());
            return array;
        }
        case PropertyList::Type::dictionary: {
            Node dict(plist_new_dict());
            for (const auto& [key, item] : *value.getIf<PlistDictionary>())
                plist_dict_set_item(dict.get(), key.c_str(), toNode(item).release());
            return dict;
        }
        case PropertyList::Type::null:
            break;
    }
    throw invalidError("a property list cannot hold a null value");
}

Data serialized(const PropertyList& value, void (*write)(plist_t, char**, std::uint32_t*),
                void (*release)(char*), const char* name) {
    value.validate();
    Node root = toNode(value);
    char* out = nullptr;
    std::uint32_t length = 0;
    write(root.get(), &out, &length);
    if (!out) throw invalidError(std::string("the ") + name + " writer failed");
    Data data(out, length);
    release(out);
    return data;
}

// The seconds of a date node. The library keeps them as a double but hands them out as whole
// seconds cut toward zero plus the size of the fraction in microseconds, cut too: a date
// before 2001 would come out up to a second late (in its last second, after 2001), and any
// date a microsecond early. Its binary form holds the double itself, so it is read there.
double dateSeconds(plist_t node) {
    char* out = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(node, &out, &length);
    std::unique_ptr<char, void (*)(char*)> guard(out, plist_to_bin_free);
    // "bplist00", then the date object first: its marker and eight bytes of big-endian double.
    if (!out || length < 17 || static_cast<std::uint8_t>(out[8]) != 0x33)
        throw corruptError("unreadable date");
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<std::uint8_t>(out[9 + i]);
    double seconds = 0;
    std::memcpy(&seconds, &bits, sizeof seconds);
    return seconds;
}

// The library's array and dictionary iterators are plain allocations.
struct IteratorFree {
    void* it;
    ~IteratorFree() { std::free(it); }
};

std::string takeString(char* s) {
    std::string out = s ? s : "";
    std::free(s);
    return out;
}

// `level`: how many arrays and dictionaries hold the node. The bytes were scanned before the
// library parsed them, so the depth test here only backs that scan up.
PropertyList fromNode(plist_t node, std::size_t level) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return PropertyList(b != 0);
        }
        case PLIST_UINT: {
            std::uint64_t v = 0;
            plist_get_uint_val(node, &v);
            return PropertyList(static_cast<std::int64_t>(v));
        }
        case PLIST_UID: {
            std::uint64_t v = 0;
            plist_get_uid_val(node, &v);
            return PropertyList(static_cast<std::int64_t>(v));
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            return PropertyList(v);
        }
        case PLIST_STRING: {
            // By pointer and length: the copying getter aborts on a string holding a NUL, which
            // a damaged binary list can. Text that could not be written back is refused here,
            // so a file read and written again never loses part of a string.
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            std::string value = text ? std::string(text, static_cast<std::size_t>(length)) : "";
            if (auto problem = textProblem(value, "string")) throw corruptError(*problem);
            return PropertyList(std::move(value));
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            return PropertyList(Data(bytes, bytes ? static_cast<std::size_t>(length) : 0));
        }
        case PLIST_DATE: {
            // A date the writers could not write back would block every later write of the
            // file it came from.
            Date date = Date::fromTimeIntervalSinceReferenceDate(dateSeconds(node));
            std::int32_t seconds = 0, micros = 0;
            if (!splitDate(date, seconds, micros))
                throw corruptError("a date outside the years 1933 to 2069");
            return PropertyList(date);
        }
        case PLIST_ARRAY: {
            if (level >= PropertyList::maxDepth) throw corruptError(tooDeep());
            // By iterator: the library finds an element of a parsed binary array by index in
            // time linear in the index, which made reading a long array quadratic.
            PlistArray items;
            items.reserve(plist_array_get_size(node));
            plist_array_iter it = nullptr;
            plist_array_new_iter(node, &it);
            if (!it) throw corruptError("unreadable array");
            IteratorFree guard{it};
            for (;;) {
                plist_t child = nullptr;
                plist_array_next_item(node, it, &child);
                if (!child) break;
                items.push_back(fromNode(child, level + 1));
            }
            return PropertyList(std::move(items));
        }
        case PLIST_DICT: {
            if (level >= PropertyList::maxDepth) throw corruptError(tooDeep());
            PlistDictionary dict;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            if (!it) return PropertyList(std::move(dict));
            IteratorFree guard{it};
            for (;;) {
                char* key = nullptr;
                plist_t child = nullptr;
                plist_dict_next_item(node, it, &key, &child);
                if (!key) break;
                std::string name = takeString(key);
                if (auto problem = textProblem(name, "key")) throw corruptError(*problem);
                if (!child)
                    throw corruptError("dictionary key \u201c" + name + "\u201d has no value");
                dict.insert_or_assign(std::move(name), fromNode(child, level + 1));
            }
            return PropertyList(std::move(dict));
        }
        default:
            throw corruptError("unknown element");
    }
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::optional<bool> PropertyList::asBool() const {
    if (auto b = getIf<bool>()) return *b;
    return std::nullopt;
}

std::optional<std::int64_t> PropertyList::asInteger() const {
    if (auto i = getIf<std::int64_t>()) return *i;
    if (auto d = getIf<double>()) {
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (std::isfinite(*d) && *d > -9223372036854775808.0 && *d < 9223372036854775808.0)
            return static_cast<std::int64_t>(*d);
    }
    return std::nullopt;
}

std::optional<double> PropertyList::asDouble() const {
    if (auto d = getIf<double>()) return *d;
    if (auto i = getIf<std::int64_t>()) return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<std::string> PropertyList::asString() const {
    if (auto s = getIf<std::string>()) return *s;
    return std::nullopt;
}

std::optional<Data> PropertyList::asData() const {
    if (auto d = getIf<Data>()) return *d;
    return std::nullopt;
}

std::optional<Date> PropertyList::asDate() const {
    if (auto d = getIf<Date>()) return *d;
    return std::nullopt;
}

std::optional<PlistArray> PropertyList::asArray() const {
    if (auto a = getIf<PlistArray>()) return *a;
    return std::nullopt;
}

std::optional<PlistDictionary> PropertyList::asDictionary() const {
    if (auto d = getIf<PlistDictionary>()) return *d;
    return std::nullopt;
}

const PropertyList* PropertyList::find(const std::string& key) const {
    auto dict = getIf<PlistDictionary>();
    if (!dict) return nullptr;
    auto it = dict->find(key);
    return it == dict->end() ? nullptr : &it->second;
}

PropertyList PropertyList::read(const Data& data, Format* format) {
    if (data.isEmpty()) throw corruptError("no data");
    if (data.count() > std::numeric_limits<std::uint32_t>::max())
        throw corruptError("larger than 4 GB");
    const auto* bytes = reinterpret_cast<const char*>(data.bytes());
    auto length = static_cast<std::uint32_t>(data.count());
    bool binary = plist_is_binary(bytes, length) != 0;
    auto problem = binary ? detail::binaryPropertyListProblem(data.bytes(), data.count(), maxDepth)
                          : detail::xmlPropertyListProblem(data.bytes(), data.count(), maxDepth);
    if (problem) throw corruptError(*problem);
    plist_t raw = nullptr;
    if (binary)
        plist_from_bin(bytes, length, &raw);
    else
        plist_from_xml(bytes, length, &raw);
    Node root(raw);
    if (!root)
        throw corruptError(binary ? "malformed binary property list"
                                  : "not a property list, or malformed XML");
    if (format) *format = binary ? Format::binary : Format::xml;
    return fromNode(root.get(), 0);
}

PropertyList PropertyList::contentsOf(const URL& url) { return read(Data::contentsOf(url)); }

Data PropertyList::xmlData() const {
    return serialized(*this, plist_to_xml, plist_to_xml_free, "XML");
}

Data PropertyList::binaryData() const {
    return serialized(*this, plist_to_bin, plist_to_bin_free, "binary");
}

void PropertyList::validate() const { checkStorable(*this, "root", 0); }

void PropertyList::validateKey(std::string_view key) {
    if (auto problem = textProblem(key, "key")) throw invalidError(*problem);
}

std::string PropertyList::description() const {
    std::ostringstream out;
    switch (type()) {
        case Type::null:
            out << "null";
            break;
        case Type::boolean:
            out << (*getIf<bool>() ? "true" : "false");
            break;
        case Type::integer:
            out << *getIf<std::int64_t>();
            break;
        case Type::real:
            out.precision(17);
            out << *getIf<double>();
            break;
        case Type::string:
            out << quoted(*getIf<std::string>());
            break;
        case Type::data:
            out << "<" << getIf<Data>()->count() << " bytes>";
            break;
        case Type::date:
            out.precision(17);
            out << "date(" << getIf<Date>()->timeIntervalSinceReferenceDate() << ")";
            break;
        case Type::array: {
            out << "(";
            bool first = true;
            for (const auto& item : *getIf<PlistArray>()) {
                out << (first ? "" : ", ") << item.description();
                first = false;
            }
            out << ")";
            break;
        }
        case Type::dictionary: {
            out << "{";
            bool first = true;
            for (const auto& [key, item] : *getIf<PlistDictionary>()) {
                out << (first ? "" : ", ") << quoted(key) << " = " << item.description();
                first = false;
            }
            out << "}";
            break;
        }
    }
    return out.str();
}

void PrintTo(const PropertyList& value, std::ostream* out) { *out << value.description(); }

}  // namespace sys
