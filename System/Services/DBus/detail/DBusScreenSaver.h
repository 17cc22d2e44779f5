#pragma once

#include <memory>
#include <mutex>
#include <set>

#include "System/AppKit/PowerAssertionBackend.h"

namespace sys::detail {

class DBusLink;

// Keeps the desktop awake through its screen saver's inhibit interface
// (org.freedesktop.ScreenSaver Inhibit/UnInhibit), which holds off both the blank screen and
// the idle suspend. Whatever is still held is given back when Qt shuts down or the process
// exits, while the bus is still reachable.
class DBusScreenSaver : public PowerAssertionBackend, public std::enable_shared_from_this<DBusScreenSaver> {
public:
    static std::shared_ptr<DBusScreenSaver> make(std::shared_ptr<DBusLink> link);

    std::optional<std::uint32_t> inhibit(const std::string& applicationName, const std::string& reason,
                                         PowerAssertionKind kind) override;
    bool uninhibit(std::uint32_t cookie) override;

    // Gives back every cookie still held.
    void releaseAll();

    explicit DBusScreenSaver(std::shared_ptr<DBusLink> link) : link_(std::move(link)) {}

private:
    std::shared_ptr<DBusLink> link_;
    std::mutex mutex_;
    std::set<std::uint32_t> held_;
};

}  // namespace sys::detail
