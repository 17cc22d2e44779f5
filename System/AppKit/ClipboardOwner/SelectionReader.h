#pragma once

#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/ClipboardOwner/XConnection.h"

namespace sys {

// Reads the CLIPBOARD selection as any other client does: its targets, and one target's bytes
// (in pieces when its owner sends them so).
class SelectionReader {
public:
    explicit SelectionReader(XConnection& x);

    // The targets offered, without the ones every owner has (TARGETS, MULTIPLE, TIMESTAMP...);
    // nullopt when nobody owns the selection or the owner does not answer.
    std::optional<std::vector<std::string>> targets();
    // The bytes of `target`; nullopt when it is not offered or the owner does not answer.
    std::optional<std::string> read(const std::string& target);

private:
    // Asks the owner to put `target` on our window's property; the property's type, or
    // nullopt when refused.
    std::optional<xcb_atom_t> convert(xcb_atom_t target);
    std::optional<std::string> takeProperty(xcb_atom_t* type);

    XConnection& x_;
    xcb_atom_t clipboard_, property_, incr_;
};

}  // namespace sys
