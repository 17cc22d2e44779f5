#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "System/AppKit/ClipboardOwner/MappedFile.h"
#include "System/AppKit/ClipboardOwner/XConnection.h"

namespace sys {

// Owns the CLIPBOARD selection and answers other clients from what it offers: TARGETS,
// TIMESTAMP and MULTIPLE as an owner should, each offered target's bytes in one property, or
// in large pieces (INCR) when they are larger than a request may be. Bytes are served from
// where they lie (a mapped file), never copied into our memory.
class SelectionServer {
public:
    // The bytes of one target: text held here, or a mapped file.
    struct Bytes {
        std::string text;
        std::shared_ptr<const MappedFile> file;

        const std::uint8_t* data() const {
            return file ? file->bytes() : reinterpret_cast<const std::uint8_t*>(text.data());
        }
        std::size_t size() const { return file ? file->size() : text.size(); }
    };
    // One target a client may ask for: its name, the type its bytes are given as, the bytes.
    struct Target {
        std::string name;
        std::string type;
        std::shared_ptr<const Bytes> bytes;
    };

    enum class Outcome { handled, lost };

    explicit SelectionServer(XConnection& x);

    // What is offered from now on; transfers under way finish with what they started with.
    void offer(const std::vector<Target>& targets);
    // Takes (or takes again, so watchers see the change) the selection with the server's
    // current time; false when the server did not make us its owner.
    bool take();
    // One event from the server; `lost` when another client took the selection.
    Outcome handle(const xcb_generic_event_t& event);
    // How long until the oldest idle transfer is given up (-1: none under way).
    int millisecondsToNextExpiry() const;
    // Gives up transfers whose requestor stopped reading.
    void expire();
    // Largest piece of one transfer, in bytes.
    std::size_t pieceBytes() const { return piece_; }

private:
    // Whether the server names our window as the selection's owner now.
    bool owns();

    struct Offered {
        xcb_atom_t target;
        xcb_atom_t type;
        std::shared_ptr<const Bytes> bytes;
    };
    // A transfer in pieces: the requestor deletes the property to ask for the next one.
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        std::shared_ptr<const Bytes> bytes;
        std::size_t sent = 0;
        bool finished = false;  // the empty piece that ends it is written
        std::chrono::steady_clock::time_point active;
    };

    void answer(const xcb_selection_request_event_t& request);
    bool serveOne(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property);
    void nextPiece(xcb_window_t requestor, xcb_atom_t property);
    void dropTransfersTo(xcb_window_t requestor);
    void watchRequestor(xcb_window_t requestor, bool watch);

    XConnection& x_;
    xcb_atom_t clipboard_, targets_, multiple_, timestamp_, incr_, atomPair_;
    std::size_t piece_;
    xcb_timestamp_t acquired_ = 0;
    std::vector<Offered> offered_;
    std::vector<Transfer> transfers_;
};

}  // namespace sys
