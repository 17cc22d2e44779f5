#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "System/AppKit/NSButton.h"
#include "System/AppKit/NSGeometry.h"
#include "System/AppKit/NSResponder.h"
#include "System/AppKit/NSToolbar.h"
#include "System/AppKit/NSView.h"
#include "System/AppKit/NSWindowDelegate.h"
#include "System/AppKit/WindowingBackend.h"

namespace sys {

class NSScreen;

// Style mask bits, with the platform's values.
namespace NSWindowStyleMask {
inline constexpr std::uint64_t borderless = 0;
inline constexpr std::uint64_t titled = 1ull << 0;
inline constexpr std::uint64_t closable = 1ull << 1;
inline constexpr std::uint64_t miniaturizable = 1ull << 2;
inline constexpr std::uint64_t resizable = 1ull << 3;
inline constexpr std::uint64_t unifiedTitleAndToolbar = 1ull << 12;
inline constexpr std::uint64_t fullScreen = 1ull << 14;
inline constexpr std::uint64_t fullSizeContentView = 1ull << 15;
}  // namespace NSWindowStyleMask

enum class NSBackingStoreType { retained = 0, nonretained = 1, buffered = 2 };
enum class NSWindowButton { closeButton, miniaturizeButton, zoomButton };
enum class NSWindowTitleVisibility { visible, hidden };
enum class NSTitlebarSeparatorStyle { automatic, none, line, shadow };
enum class NSWindowToolbarStyle { automatic, expanded, preference, unified, unifiedCompact };

// Window levels with the platform's values.
namespace NSWindowLevel {
inline constexpr int normal = 0;
inline constexpr int floating = 3;
inline constexpr int modalPanel = 8;
}  // namespace NSWindowLevel

// A top-level window. Its frame is in global points with the origin at the bottom left of
// the primary screen; the frame holds the content and what the window draws above it (the
// menu bar on this desktop; the window manager's decorations lie outside it).
//
// Without a display a window is an object with a frame, a title and key state; with the
// desktop integration a peer shows it and reports the person's moves back. The application
// keeps every window until it is closed; a window that is released when closed is dropped
// by the application then.
class NSWindow : public NSResponder {
public:
    static std::shared_ptr<NSWindow> make(const NSRect& contentRect, std::uint64_t styleMask,
                                          NSBackingStoreType backing = NSBackingStoreType::buffered,
                                          bool defer = false);
    ~NSWindow() override;

    long windowNumber() const { return number_; }

    // Geometry.
    NSRect frame() const { return frame_; }
    void setFrame(const NSRect& frame, bool display = true, bool animate = false);
    void setFrameOrigin(const NSPoint& origin);
    void setFrameTopLeftPoint(const NSPoint& point);
    void setContentSize(const NSSize& size);
    NSRect frameRect(const NSRect& contentRect) const;   // frameRect(forContentRect:)
    NSRect contentRect(const NSRect& frameRect) const;   // contentRect(forFrameRect:)
    NSRect contentLayoutRect() const { return contentRect(frame_); }
    // Centres the window on its screen (the main screen when it is on none).
    void center();
    // Puts the window's top-left corner at `topLeft` (or keeps it where it is for (0, 0)),
    // kept on the screen, and returns where the next window's top-left corner goes.
    NSPoint cascadeTopLeft(const NSPoint& topLeft);
    // The screen holding most of the window; null when it lies on none.
    std::shared_ptr<NSScreen> screen() const;
    // The frame sizes a person may resize the window to; the desktop's window manager is told.
    NSSize minSize() const { return minSize_; }
    void setMinSize(const NSSize& size);
    NSSize maxSize() const { return maxSize_; }
    void setMaxSize(const NSSize& size);

    // Autosave: the frame is kept in the application's user defaults under
    // "NSWindow Frame <name>" and put back (held to a visible screen) when the name is set.
    // False when another open window of the application uses the name.
    bool setFrameAutosaveName(const std::string& name);
    const std::string& frameAutosaveName() const { return autosaveName_; }
    // The defaults key of an autosave name.
    static std::string frameDefaultsKey(const std::string& name);

    // Style and title bar.
    std::uint64_t styleMask() const { return styleMask_; }
    void setStyleMask(std::uint64_t mask);
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    NSWindowTitleVisibility titleVisibility() const { return titleVisibility_; }
    void setTitleVisibility(NSWindowTitleVisibility visibility);
    bool titlebarAppearsTransparent() const { return titlebarTransparent_; }
    void setTitlebarAppearsTransparent(bool transparent);
    NSTitlebarSeparatorStyle titlebarSeparatorStyle() const { return separatorStyle_; }
    void setTitlebarSeparatorStyle(NSTitlebarSeparatorStyle style);
    // The title bar's close, miniaturize and zoom buttons; null when the style has none.
    NSButton* standardWindowButton(NSWindowButton button) const;
    const std::shared_ptr<NSToolbar>& toolbar() const { return toolbar_; }
    void setToolbar(std::shared_ptr<NSToolbar> toolbar);
    NSWindowToolbarStyle toolbarStyle() const { return toolbarStyle_; }
    void setToolbarStyle(NSWindowToolbarStyle style);
    int level() const { return level_; }
    void setLevel(int level);
    // The appearance name ("NSAppearanceNameDarkAqua", ...); empty for the system's.
    const std::string& appearanceName() const { return appearance_; }
    void setAppearanceName(std::string name);

    // Content.
    const std::shared_ptr<NSView>& contentView() const { return contentView_; }
    void setContentView(std::shared_ptr<NSView> view);
    // The view above the content view (its superview), holding the title-bar views.
    NSView* frameView() const { return frameView_.get(); }

    // Ordering and key state.
    void makeKeyAndOrderFront(NSObject* sender = nullptr);
    void orderFront(NSObject* sender = nullptr);
    void orderFrontRegardless();
    void orderOut(NSObject* sender = nullptr);
    void makeKeyWindow();
    void makeMainWindow();
    bool isVisible() const { return visible_; }
    void setIsVisible(bool visible);
    bool isKeyWindow() const;
    bool isMainWindow() const;
    virtual bool canBecomeKeyWindow() const { return true; }
    virtual bool canBecomeMainWindow() const { return (styleMask_ & NSWindowStyleMask::titled) != 0; }
    bool isMiniaturized() const { return miniaturized_; }
    void miniaturize(NSObject* sender = nullptr);
    void deminiaturize(NSObject* sender = nullptr);
    void toggleFullScreen(NSObject* sender = nullptr);

    // Closing: performClose asks the delegate first, as the close button does; close() does not.
    void performClose(NSObject* sender = nullptr);
    void close();
    bool isReleasedWhenClosed() const { return releasedWhenClosed_; }
    void setReleasedWhenClosed(bool released) { releasedWhenClosed_ = released; }

    // Responders.
    NSResponder* firstResponder() const { return firstResponder_ ? firstResponder_ : const_cast<NSWindow*>(this); }
    bool makeFirstResponder(NSResponder* responder);

    std::shared_ptr<NSWindowDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSWindowDelegate>& delegate) { delegate_ = delegate; }

    // Called by the platform peer for what the person or the window manager did.
    void platformFrameChanged(const NSRect& frame);
    void platformCloseRequested();
    void platformBecameKey();
    void platformResignedKey();
    void platformContentInsetChanged();

    WindowPeer* peer() const { return peer_.get(); }
    // A view is leaving the window: it stops being the first responder.
    void viewWillLeaveWindow(NSView& view);

protected:
    NSWindow(const NSRect& contentRect, std::uint64_t styleMask);
    // A subclass made by its own factory finishes here what make() does: its desktop peer,
    // and its place among the application's windows.
    static void windowMade(const std::shared_ptr<NSWindow>& window);

private:
    void attachPeer();
    void layoutFrameView();
    void updateStandardButtons();
    void saveFrame();
    void frameChanged(bool moved, bool resized);
    void peerUpdate();

    long number_;
    NSRect frame_;
    std::uint64_t styleMask_;
    std::string title_;
    NSWindowTitleVisibility titleVisibility_ = NSWindowTitleVisibility::visible;
    bool titlebarTransparent_ = false;
    NSTitlebarSeparatorStyle separatorStyle_ = NSTitlebarSeparatorStyle::automatic;
    std::shared_ptr<NSToolbar> toolbar_;
    NSWindowToolbarStyle toolbarStyle_ = NSWindowToolbarStyle::automatic;
    int level_ = NSWindowLevel::normal;
    std::string appearance_;
    std::string autosaveName_;
    NSSize minSize_;
    NSSize maxSize_{std::numeric_limits<CGFloat>::max(), std::numeric_limits<CGFloat>::max()};
    bool visible_ = false;
    bool miniaturized_ = false;
    bool closed_ = false;
    bool releasedWhenClosed_ = true;
    std::shared_ptr<NSView> frameView_;
    std::shared_ptr<NSView> titlebarContainer_;
    std::shared_ptr<NSView> contentView_;
    std::shared_ptr<NSButton> buttons_[3];
    NSResponder* firstResponder_ = nullptr;
    std::weak_ptr<NSWindowDelegate> delegate_;
    std::unique_ptr<WindowPeer> peer_;
};

}  // namespace sys
