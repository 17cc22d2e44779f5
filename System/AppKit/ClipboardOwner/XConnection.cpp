/*
 * Connects to an X server on the screen the display names and creates a never-mapped input-only
 * window that receives its own property-change events. Atoms are cached in atoms_; intern sends
 * every missing request before reading any reply. waitFor drains the event queue until its
 * predicate accepts one, parking the rest in kept_. pollEvent hands those back first, oldest
 * first, before reading new ones. serverTime uses waitFor and the window's event mask to read the
 * server's clock.
 */
#include "System/AppKit/ClipboardOwner/XConnection.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sys {

std::unique_ptr<XConnection> XConnection::open(const std::string& display) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "corvale-clipboard: cannot reach the X server %s\n", display.c_str());
        if (connection) xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps the root iterator to the requested screen; for example, ":0.1" gives screenNumber 1
    // and one step.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    // A screen number past the last screen leaves rem at 0, so the connection is closed.
    if (!screens.rem) {
        xcb_disconnect(connection);
        return nullptr;
    }
    // Never shown: it only names us as the selection's owner and receives the transfers.
    const xcb_window_t window = xcb_generate_id(connection);
    // Without this mask the window gets no PropertyNotify, and serverTime would always time out.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    // Big requests let large pieces go in one request each.
    xcb_prefetch_maximum_request_length(connection);
    return std::unique_ptr<XConnection>(new XConnection(connection, window));
}

XConnection::XConnection(xcb_connection_t* connection, xcb_window_t window)
    : connection_(connection), window_(window) {}

XConnection::~XConnection() {
    // Events parked by waitFor and never collected through pollEvent are still xcb allocations, so
    // they are freed here.
    for (auto* event : kept_) std::free(event);
    xcb_disconnect(connection_);
}

std::size_t XConnection::maximumRequestBytes() const {
    // xcb reports the length in four-byte units; for example, 65535 units is 262140 bytes.
    return static_cast<std::size_t>(xcb_get_maximum_request_length(connection_)) * 4;
}

void XConnection::intern(const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, xcb_intern_atom_cookie_t>> asked;
    for (const auto& name : names)
        if (!atoms_.count(name))
            asked.emplace_back(name, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()),
                                                     name.data()));
    // Replies are read only after all requests are out, so the names cost a single round trip.
    for (auto& [name, cookie] : asked) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
        // A failed reply is cached as XCB_ATOM_NONE, so that name is not asked for again.
        atoms_[name] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
    }
}

xcb_atom_t XConnection::atom(const std::string& name) {
    auto found = atoms_.find(name);
    if (found != atoms_.end()) return found->second;
    // After intern the name is always in atoms_, so the lookup below finds the atom or NONE.
    intern({name});
    return atoms_[name];
}

std::string XConnection::atomName(xcb_atom_t atom) {
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr);
    // Unlike atoms, names are not cached; every call asks the server again.
    if (!reply) return {};
    std::string name(xcb_get_atom_name_name(reply), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
    std::free(reply);
    return name;
}

xcb_generic_event_t* XConnection::pollEvent() {
    // Kept events were read before anything still queued in xcb, so handing them out first
    // preserves arrival order.
    if (!kept_.empty()) {
        auto* event = kept_.front();
        kept_.pop_front();
        return event;
    }
    return xcb_poll_for_event(connection_);
}

xcb_generic_event_t* XConnection::waitFor(const std::function<bool(const xcb_generic_event_t&)>& wanted,
                                          std::chrono::milliseconds bound) {
    // The deadline is fixed once, so waking for unwanted events never stretches the bound.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Requests still buffered would never reach the server, and the awaited event would never
    // come.
    flush();
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The accepted event skips kept_; ownership passes to the caller.
            if (wanted(*event)) return event;
            kept_.push_back(event);
        }
        // This is checked only after the queue is drained, so events already read are still
        // offered to `wanted`.
        if (failed()) return nullptr;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return nullptr;
        pollfd readable{fd(), POLLIN, 0};
        // EINTR just loops and recomputes the time left; both readiness and a poll time-out loop
        // back to xcb_poll_for_event.
        if (::poll(&readable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return nullptr;
    }
}

xcb_timestamp_t XConnection::serverTime() {
    // Appending nothing to a property still changes it, and the event carries the time.
    const xcb_atom_t property = atom(timeProperty);
    // Zero bytes appended in format 8 leave the value unchanged but still raise PropertyNotify.
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, property, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_generic_event_t* event = waitFor(
        [&](const xcb_generic_event_t& e) {
            // Masking with 0x7f drops the high bit that marks events sent through SendEvent.
            if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            return notify.window == window_ && notify.atom == property;
        },
        std::chrono::seconds(5));
    // Time-out or a broken connection gives 0.
    if (!event) return 0;
    const xcb_timestamp_t time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
    std::free(event);
    return time;
}

}  // namespace sys
