#pragma once

#include <QObject>
#include <memory>

#include "System/AppKit/Qt/QtInstanceChannel.h"
#include "System/AppKit/WindowingBackend.h"


namespace sys {

// Windows, screens and the main loop on Qt: windows are QMainWindows, screens QScreens, the
// main loop QApplication's, which drains the main dispatch queue. A second start of the
// application hands its arguments to the first over a per-user local socket.
class QtWindowing : public WindowingBackend {
public:
    QtWindowing();
    ~QtWindowing() override;

    std::string name() const override { return "qt"; }
    std::vector<ScreenDescription> screens() override;
    std::unique_ptr<WindowPeer> createWindowPeer(NSWindow& window) override;
    void run() override;
    void stop() override;
    void activate() override;
    void setCursor(const std::string& cursor) override;
    CGFloat lineHeight(const std::string& family, CGFloat pointSize) override;
    bool claimSingleInstance(const std::string& applicationId, const std::vector<std::string>& arguments,
                             std::function<void(std::vector<std::string>)> receive) override;

    // Where the instance socket of an application lives: in the user's runtime folder.
    static std::string instanceSocketPath(const std::string& applicationId);

private:
    std::unique_ptr<QObject> shortcutFilter_;
    std::unique_ptr<QtInstanceChannel> channel_;
};

}  // namespace sys
