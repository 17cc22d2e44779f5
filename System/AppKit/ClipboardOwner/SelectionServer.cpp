#include "System/AppKit/ClipboardOwner/SelectionServer.h"

#include <algorithm>
#include <cstdlib>

#include "System/AppKit/DesktopClipboard.h"

namespace sys {

namespace {

// Pieces of 1 MB: a 31 MB image goes in 31 round trips, and each piece still fits the
// caches the server and the reader copy it through (measured: 4 MB pieces read back about a
// fifth slower, 16 MB ones half as fast again).
constexpr std::size_t kLargestPiece = std::size_t{1} << 20;
// A reader that takes no piece for this long has gone away without saying so.
constexpr auto kIdleTransfer = std::chrono::seconds(10);
// The bytes of a request that are not the property's data.
constexpr std::size_t kRequestHeader = 64;

}  // namespace

SelectionServer::SelectionServer(XConnection& x) : x_(x) {
    // One round trip at start for every name the first take needs when it serves an image:
    // asked later, each would be one more wait between the writer's ask and our answer.
    x_.intern({"CLIPBOARD", "TARGETS", "MULTIPLE", "TIMESTAMP", "INCR", "ATOM_PAIR", XConnection::timeProperty,
               DesktopClipboard::ownerMime, "image/png"});
    clipboard_ = x_.atom("CLIPBOARD");
    targets_ = x_.atom("TARGETS");
    multiple_ = x_.atom("MULTIPLE");
    timestamp_ = x_.atom("TIMESTAMP");
    incr_ = x_.atom("INCR");
    atomPair_ = x_.atom("ATOM_PAIR");
    piece_ = std::min(kLargestPiece, x_.maximumRequestBytes() - kRequestHeader);
}

void SelectionServer::offer(const std::vector<Target>& targets) {
    std::vector<std::string> names;
    for (const auto& target : targets) {
        names.push_back(target.name);
        names.push_back(target.type);
    }
    x_.intern(names);
    offered_.clear();
    for (const auto& target : targets) offered_.push_back({x_.atom(target.name), x_.atom(target.type), target.bytes});
}

bool SelectionServer::take() {
    const xcb_timestamp_t now = x_.serverTime();
    if (now == 0) return false;
    xcb_set_selection_owner(x_.get(), x_.window(), clipboard_, now);
    const bool ours = owns();
    if (ours) acquired_ = now;
    return ours;
}

bool SelectionServer::owns() {
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(x_.get(), xcb_get_selection_owner(x_.get(), clipboard_), nullptr);
    const bool ours = owner && owner->owner == x_.window();
    std::free(owner);
    return ours;
}

SelectionServer::Outcome SelectionServer::handle(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
    case 0: {
        // A requestor window gone in the middle of a transfer.
        const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
        if (error.error_code == XCB_WINDOW) dropTransfersTo(error.resource_id);
        break;
    }
    case XCB_SELECTION_REQUEST:
        answer(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        break;
    case XCB_PROPERTY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.state == XCB_PROPERTY_DELETE) nextPiece(notify.window, notify.atom);
        break;
    }
    case XCB_SELECTION_CLEAR: {
        const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
        // A clear read after we took the selection again (serving a write that came first) is
        // news of an owner that has since lost it to us: only the server knows which it is.
        if (clear.selection == clipboard_ && clear.owner == x_.window() && !owns()) return Outcome::lost;
        break;
    }
    default:
        break;
    }
    return Outcome::handled;
}

void SelectionServer::answer(const xcb_selection_request_event_t& request) {
    // Clients of the old protocol name no property: the target's name serves.
    const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
    bool served = false;
    if (request.selection == clipboard_ && request.owner == x_.window()) {
        if (request.target == multiple_) {
            // A list of (target, property) pairs on the requestor's window; each pair we cannot
            // serve gets None for its property, and the list is written back.
            if (request.property != XCB_ATOM_NONE) {
                xcb_get_property_reply_t* pairs = xcb_get_property_reply(
                    x_.get(), xcb_get_property(x_.get(), 0, request.requestor, request.property, atomPair_, 0, 1 << 16),
                    nullptr);
                if (pairs && pairs->format == 32) {
                    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(pairs)) / 4;
                    auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(pairs));
                    std::vector<xcb_atom_t> answered(atoms, atoms + count);
                    for (std::size_t i = 0; i + 1 < count; i += 2)
                        if (answered[i] == multiple_ || !serveOne(request.requestor, answered[i], answered[i + 1]))
                            answered[i + 1] = XCB_ATOM_NONE;
                    xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                        atomPair_, 32, static_cast<std::uint32_t>(answered.size()), answered.data());
                    served = true;
                }
                std::free(pairs);
            }
        } else {
            served = serveOne(request.requestor, request.target, property);
        }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = served ? property : xcb_atom_t{XCB_ATOM_NONE};
    xcb_send_event(x_.get(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    x_.flush();
}

bool SelectionServer::serveOne(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) {
    if (property == XCB_ATOM_NONE) return false;
    if (target == targets_) {
        std::vector<xcb_atom_t> atoms{targets_, multiple_, timestamp_};
        for (const auto& offered : offered_) atoms.push_back(offered.target);
        xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(atoms.size()), atoms.data());
        return true;
    }
    if (target == timestamp_) {
        xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1,
                            &acquired_);
        return true;
    }
    auto offered = std::find_if(offered_.begin(), offered_.end(), [&](const Offered& o) { return o.target == target; });
    if (offered == offered_.end()) return false;
    const Bytes& bytes = *offered->bytes;
    if (bytes.size() <= piece_) {
        xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, requestor, property, offered->type, 8,
                            static_cast<std::uint32_t>(bytes.size()), bytes.data());
        return true;
    }
    // Larger than one request: the reader takes it in pieces, each asked for by deleting the
    // property. We must hear of those deletions before the first can happen.
    for (auto it = transfers_.begin(); it != transfers_.end();)
        it = it->requestor == requestor && it->property == property ? transfers_.erase(it) : it + 1;
    watchRequestor(requestor, true);
    const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), UINT32_MAX));
    xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, requestor, property, incr_, 32, 1, &size);
    transfers_.push_back({requestor, property, offered->type, offered->bytes, 0, false, std::chrono::steady_clock::now()});
    return true;
}

void SelectionServer::nextPiece(xcb_window_t requestor, xcb_atom_t property) {
    auto transfer = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
        return t.requestor == requestor && t.property == property;
    });
    if (transfer == transfers_.end()) return;
    if (transfer->finished) {
        transfers_.erase(transfer);
        if (std::none_of(transfers_.begin(), transfers_.end(), [&](const Transfer& t) { return t.requestor == requestor; }))
            watchRequestor(requestor, false);
        return;
    }
    const Bytes& bytes = *transfer->bytes;
    const std::size_t count = std::min(piece_, bytes.size() - transfer->sent);
    // The last, empty piece tells the reader it has everything.
    xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, requestor, property, transfer->type, 8,
                        static_cast<std::uint32_t>(count), bytes.data() + transfer->sent);
    transfer->sent += count;
    transfer->finished = count == 0;
    transfer->active = std::chrono::steady_clock::now();
    x_.flush();
}

void SelectionServer::dropTransfersTo(xcb_window_t requestor) {
    std::erase_if(transfers_, [&](const Transfer& t) { return t.requestor == requestor; });
}

void SelectionServer::watchRequestor(xcb_window_t requestor, bool watch) {
    const std::uint32_t events = watch ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(x_.get(), requestor, XCB_CW_EVENT_MASK, &events);
}

int SelectionServer::millisecondsToNextExpiry() const {
    if (transfers_.empty()) return -1;
    auto oldest = transfers_.front().active;
    for (const auto& transfer : transfers_) oldest = std::min(oldest, transfer.active);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(oldest + kIdleTransfer -
                                                                            std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0) + 1);
}

void SelectionServer::expire() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<xcb_window_t> idle;
    for (const auto& transfer : transfers_)
        if (now - transfer.active >= kIdleTransfer) idle.push_back(transfer.requestor);
    std::erase_if(transfers_, [&](const Transfer& t) { return now - t.active >= kIdleTransfer; });
    for (auto requestor : idle)
        if (std::none_of(transfers_.begin(), transfers_.end(), [&](const Transfer& t) { return t.requestor == requestor; }))
            watchRequestor(requestor, false);
}

}  // namespace sys
