/*
 * Wraps nlohmann::json in immutable shared documents. Each constructor and fromData builds one
 * document held by a shared pointer, and every value is that pointer plus a raw pointer to one
 * node inside it. Subscripts, asArray and asObject hand out values that share the document. A null
 * node pointer marks a member or index that does not exist. Reading checks the nesting depth
 * before parsing. Bad input and unencodable values are thrown as Cocoa-domain sys::Error.
 */
#include "System/Foundation/JSONValue.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "System/Foundation/Error.h"

namespace sys {

struct JSONValue::Node {
    // The header declares Node without its contents, so only this file depends on nlohmann.
    nlohmann::json json;
};

namespace {

Error readError(const std::string& detail) {
    return Error(NSCocoaErrorDomain, NSPropertyListReadCorruptError,
                 {{NSLocalizedDescriptionKey, "The data couldn\u2019t be read because it isn\u2019t in the correct format."},
                  {"NSDebugDescription", detail}});
}

Error writeError(const std::string& detail) {
    return Error(NSCocoaErrorDomain, NSCoderInvalidValueError,
                 {{NSLocalizedDescriptionKey, "The data couldn\u2019t be written because it isn\u2019t in the correct format."},
                  {"NSDebugDescription", detail}});
}

// Deep nesting is refused before parsing: printing and comparing values recurse.
bool nestedWithin(const Data& data, std::size_t limit) {
    // Counts brackets outside strings only. A backslash inside a string skips the next character,
    // so an escaped quote does not end the string. With the limit at 512, the 513th unclosed "["
    // or "{" fails. Closers at depth 0 are ignored and left for the parser to reject.
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (std::uint8_t c : data.vector()) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

std::shared_ptr<const JSONValue::Node> document(nlohmann::json json) {
    return std::make_shared<const JSONValue::Node>(JSONValue::Node{std::move(json)});
}

// Undefined on a null node pointer, so every caller here tests node_ first.
const nlohmann::json& J(const void* node) { return *static_cast<const nlohmann::json*>(node); }

}  // namespace

JSONValue JSONValue::fromData(const Data& data) {
    // Runs before parsing, so over-deep input never reaches the parser or the recursive dump and
    // compare.
    if (!nestedWithin(data, maxDepth)) {
        throw readError("JSON nested deeper than " + std::to_string(maxDepth) + " levels.");
    }
    nlohmann::json parsed;
    try {
        const auto* begin = data.bytes();
        parsed = nlohmann::json::parse(begin, begin + data.count());
    } catch (const nlohmann::json::exception& error) {
        throw readError(error.what());
    }
    // Scalars such as 42 or "x" parse but are refused here.
    if (!parsed.is_array() && !parsed.is_object()) {
        throw readError("JSON text did not start with array or object.");
    }
    auto doc = document(std::move(parsed));
    // The root address is taken before doc is moved; moving the shared pointer leaves the node
    // where it is.
    const void* root = &doc->json;
    return JSONValue(std::move(doc), root);
}

JSONValue::JSONValue() : JSONValue(nullptr) {}

// Even null gets its own document, so a constructed null exists() while a missing member does not.
JSONValue::JSONValue(std::nullptr_t) : document_(document(nullptr)), node_(&document_->json) {}
JSONValue::JSONValue(bool value) : document_(document(value)), node_(&document_->json) {}
JSONValue::JSONValue(std::int64_t value) : document_(document(value)), node_(&document_->json) {}
JSONValue::JSONValue(std::uint64_t value) : document_(document(value)), node_(&document_->json) {}
JSONValue::JSONValue(std::string value) : document_(document(std::move(value))), node_(&document_->json) {}

JSONValue::JSONValue(double value) {
    // NaN or infinity throws NSCoderInvalidValueError before any document is built.
    if (!std::isfinite(value)) throw writeError("Unable to encode " + std::to_string(value) + " directly in JSON.");
    document_ = document(value);
    node_ = &document_->json;
}

JSONValue::JSONValue(const Array& values) {
    nlohmann::json json = nlohmann::json::array();
    // Each element's tree is copied into the new document. An element that does not exist becomes
    // null, so the indexes stay in place.
    for (const auto& value : values) json.push_back(value.node_ ? J(value.node_) : nlohmann::json());
    document_ = document(std::move(json));
    node_ = &document_->json;
}

JSONValue::JSONValue(const Object& members) {
    nlohmann::json json = nlohmann::json::object();
    // A member that does not exist is left out, as an absent optional is.
    for (const auto& [key, value] : members) {
        // Unlike the array case, a missing member is dropped rather than written as null.
        if (value.node_) json[key] = J(value.node_);
    }
    document_ = document(std::move(json));
    node_ = &document_->json;
}

JSONValue::Type JSONValue::type() const {
    if (!node_) return Type::null;
    switch (J(node_).type()) {
        case nlohmann::json::value_t::boolean: return Type::boolean;
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return Type::number;
        case nlohmann::json::value_t::string: return Type::string;
        case nlohmann::json::value_t::array: return Type::array;
        case nlohmann::json::value_t::object: return Type::object;
        default: return Type::null;
    }
}

// Members point into the same document, which the shared pointer keeps alive; it is never
// modified after it is built, so the addresses stay valid.
JSONValue JSONValue::operator[](std::string_view key) const {
    // The missing result keeps the document, so a chain like v["a"]["b"][0] stays a missing value
    // instead of failing.
    if (!node_ || !J(node_).is_object()) return JSONValue(document_, nullptr);
    auto it = J(node_).find(key);
    if (it == J(node_).end()) return JSONValue(document_, nullptr);
    return JSONValue(document_, &*it);
}

JSONValue JSONValue::operator[](std::size_t index) const {
    if (!node_ || !J(node_).is_array() || index >= J(node_).size()) return JSONValue(document_, nullptr);
    return JSONValue(document_, &J(node_)[index]);
}

std::optional<bool> JSONValue::asBool() const {
    if (!node_ || !J(node_).is_boolean()) return std::nullopt;
    return J(node_).get<bool>();
}

std::optional<std::int64_t> JSONValue::asInt64() const {
    if (!node_) return std::nullopt;
    const auto& json = J(node_);
    // nlohmann counts unsigned numbers as integers too, so they are excluded here and
    // range-checked below.
    if (json.is_number_integer() && !json.is_number_unsigned()) return json.get<std::int64_t>();
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (json.is_number_float()) {
        const double value = json.get<double>();
        // 3.0 gives 3. Both 3.5 and 1e19 give nullopt, the latter being at least 2^63. Exactly
        // -2^63 is accepted.
        if (value != std::trunc(value) || value < -0x1p63 || value >= 0x1p63) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

std::optional<double> JSONValue::asDouble() const {
    if (!node_ || !J(node_).is_number()) return std::nullopt;
    // Integers convert too; one above 2^53 may round to the nearest double.
    return J(node_).get<double>();
}

std::optional<std::string> JSONValue::asString() const {
    if (!node_ || !J(node_).is_string()) return std::nullopt;
    return J(node_).get<std::string>();
}

std::optional<JSONValue::Array> JSONValue::asArray() const {
    if (!node_ || !J(node_).is_array()) return std::nullopt;
    Array out;
    // Each element is built through operator[], so it shares this document.
    for (std::size_t i = 0; i < J(node_).size(); ++i) out.push_back((*this)[i]);
    return out;
}

std::optional<JSONValue::Object> JSONValue::asObject() const {
    if (!node_ || !J(node_).is_object()) return std::nullopt;
    Object out;
    for (auto it = J(node_).begin(); it != J(node_).end(); ++it) {
        out.emplace(it.key(), JSONValue(document_, &*it));
    }
    return out;
}

std::size_t JSONValue::count() const {
    if (!node_ || !(J(node_).is_array() || J(node_).is_object())) return 0;
    return J(node_).size();
}

std::vector<std::string> JSONValue::keys() const {
    std::vector<std::string> out;
    if (!node_ || !J(node_).is_object()) return out;
    for (auto it = J(node_).begin(); it != J(node_).end(); ++it) out.push_back(it.key());
    return out;
}

Data JSONValue::data() const {
    try {
        // A missing value prints as null. dump throws on a string that is not valid UTF-8, which
        // is rethrown as NSCoderInvalidValueError.
        return Data::fromString(node_ ? J(node_).dump() : "null");
    } catch (const nlohmann::json::exception& error) {
        throw writeError(error.what());
    }
}

bool JSONValue::operator==(const JSONValue& other) const {
    // A missing value equals only another missing value, not JSON null. Present values compare by
    // tree content, whatever document they belong to.
    if (!node_ || !other.node_) return node_ == other.node_;
    return J(node_) == J(other.node_);
}

}  // namespace sys
