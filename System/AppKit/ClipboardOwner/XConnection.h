#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sys {

// One connection to the X server with a window of our own (never mapped) that selection
// transfers name, its atoms interned once, and the events read while waiting for one kept
// for later.
class XConnection {
public:
    // Connects to `display`; null with one line on standard error when the server cannot be
    // reached.
    static std::unique_ptr<XConnection> open(const std::string& display);
    // The property whose change tells the server's time (see serverTime()).
    static constexpr const char* timeProperty = "CORVALE_TIME";
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_window_t window() const { return window_; }
    int fd() const { return xcb_get_file_descriptor(connection_); }
    bool failed() const { return xcb_connection_has_error(connection_) != 0; }
    void flush() const { xcb_flush(connection_); }
    // The largest request the server takes, in bytes.
    std::size_t maximumRequestBytes() const;

    // The atom of `name`, asked of the server at the first use of the name.
    xcb_atom_t atom(const std::string& name);
    // Many at once: one round trip for all the names not asked for yet.
    void intern(const std::vector<std::string>& names);
    // The name of an atom, or "" when the server knows none.
    std::string atomName(xcb_atom_t atom);

    // The next event: one kept while waiting, else one already read, else null.
    xcb_generic_event_t* pollEvent();
    // Waits, at most `bound`, for an event `wanted` accepts; the others are kept for
    // pollEvent(). Null on time-out or a broken connection. The caller frees the event.
    xcb_generic_event_t* waitFor(const std::function<bool(const xcb_generic_event_t&)>& wanted,
                                 std::chrono::milliseconds bound);
    // The server's time now, learnt from a property change on our window (selections must be
    // taken with a real time, not CurrentTime); 0 when the server does not answer in time.
    xcb_timestamp_t serverTime();

private:
    XConnection(xcb_connection_t* connection, xcb_window_t window);

    xcb_connection_t* connection_;
    xcb_window_t window_;
    std::map<std::string, xcb_atom_t> atoms_;
    std::deque<xcb_generic_event_t*> kept_;
};

}  // namespace sys
