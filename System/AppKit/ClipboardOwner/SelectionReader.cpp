/*
 * Reads the CLIPBOARD selection as a requestor: convert asks the owner to write one target onto
 * the CORVALE_SELECTION property of our window and waits for its SelectionNotify, and takeProperty
 * reads that property back and deletes it. read adds the INCR exchange on top, collecting one
 * piece per new value of the property. targets turns the TARGETS atom list into names. Every call
 * goes through that single property on our window, so reads must run one after another, never
 * interleaved.
 */
#include "System/AppKit/ClipboardOwner/SelectionReader.h"

#include <cstdlib>

namespace sys {

namespace {

// An owner that has not answered in this long never will.
constexpr auto kAnswerBound = std::chrono::seconds(5);

}  // namespace

// Interned in one call before any lookup, so atom() below needs no further round trip.
SelectionReader::SelectionReader(XConnection& x) : x_(x) {
    x_.intern({"CLIPBOARD", "CORVALE_SELECTION", "INCR", "TARGETS"});
    clipboard_ = x_.atom("CLIPBOARD");
    property_ = x_.atom("CORVALE_SELECTION");
    incr_ = x_.atom("INCR");
}

std::optional<xcb_atom_t> SelectionReader::convert(xcb_atom_t target) {
    // Clears any value left by an earlier read, so what is found after the notify is this answer.
    xcb_delete_property(x_.get(), x_.window(), property_);
    xcb_convert_selection(x_.get(), x_.window(), clipboard_, target, property_, XCB_CURRENT_TIME);
    xcb_generic_event_t* event = x_.waitFor(
        [&](const xcb_generic_event_t& e) {
            // Masking with 0x7f drops the bit set on events sent by another client, and an owner's
            // SelectionNotify always arrives that way.
            if ((e.response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
            return notify.requestor == x_.window() && notify.selection == clipboard_;
        },
        kAnswerBound);
    if (!event) return std::nullopt;
    const auto answered = reinterpret_cast<xcb_selection_notify_event_t*>(event)->property;
    std::free(event);
    // A None property is the owner's refusal, for example of a target it does not offer.
    if (answered == XCB_ATOM_NONE) return std::nullopt;
    return answered;
}

std::optional<std::string> SelectionReader::takeProperty(xcb_atom_t* type) {
    std::string bytes;
    std::uint32_t offset = 0;
    for (;;) {
        // Deleted once read whole, which is what asks an owner sending pieces for the next.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            x_.get(), xcb_get_property(x_.get(), 1, x_.window(), property_, XCB_GET_PROPERTY_TYPE_ANY, offset, 1 << 22),
            nullptr);
        if (!reply) return std::nullopt;
        if (type) *type = reply->type;
        const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply));
        bytes.append(static_cast<const char*>(xcb_get_property_value(reply)), length);
        const bool more = reply->bytes_after > 0;
        std::free(reply);
        if (!more) return bytes;
        // Offsets count 32-bit units: after a first 16 MiB reply of a 20 MiB value, offset becomes
        // 4194304 and the next reply brings the remaining 4 MiB.
        offset += static_cast<std::uint32_t>(length / 4);
    }
}

std::optional<std::string> SelectionReader::read(const std::string& name) {
    if (!convert(x_.atom(name))) return std::nullopt;
    xcb_atom_t type = XCB_ATOM_NONE;
    auto first = takeProperty(&type);
    // An INCR first value only announces a size, so it is dropped and the pieces are gathered
    // below.
    if (!first || type != incr_) return first;
    // In pieces: each new value is the next; an empty one ends it.
    std::string bytes;
    for (;;) {
        xcb_generic_event_t* event = x_.waitFor(
            [&](const xcb_generic_event_t& e) {
                if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
                return notify.window == x_.window() && notify.atom == property_ &&
                       notify.state == XCB_PROPERTY_NEW_VALUE;
            },
            kAnswerBound);
        if (!event) return std::nullopt;
        std::free(event);
        auto piece = takeProperty(nullptr);
        if (!piece) return std::nullopt;
        // The owner ends an INCR transfer with an empty value.
        if (piece->empty()) return bytes;
        bytes += *piece;
    }
}

std::optional<std::vector<std::string>> SelectionReader::targets() {
    if (!convert(x_.atom("TARGETS"))) return std::nullopt;
    xcb_atom_t type = XCB_ATOM_NONE;
    auto list = takeProperty(&type);
    if (!list || type != XCB_ATOM_ATOM) return std::nullopt;
    std::vector<std::string> names;
    // TARGETS comes in format 32, four bytes per atom, hence size() / 4.
    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(list->data());
    // Asked all at once: one round trip for the whole list.
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    for (std::size_t i = 0; i < list->size() / 4; ++i) cookies.push_back(xcb_get_atom_name(x_.get(), atoms[i]));
    for (auto cookie : cookies) {
        xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(x_.get(), cookie, nullptr);
        // An atom whose name cannot be fetched is left out rather than failing the whole list.
        if (!reply) continue;
        std::string name(xcb_get_atom_name_name(reply), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
        std::free(reply);
        if (name == "TARGETS" || name == "MULTIPLE" || name == "TIMESTAMP" || name == "SAVE_TARGETS" ||
            name == "DELETE" || name == "INSERT_SELECTION" || name == "INSERT_PROPERTY")
            continue;
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace sys
