#pragma once

#include <QMainWindow>
#include <QPointer>

#include "System/AppKit/NSWindow.h"
#include "System/AppKit/WindowingBackend.h"

namespace sys {

class QtWindowPeer;

// The top-level widget of a window: reports moves, resizes, activation and the window
// manager's close button to its NSWindow; keys no widget took go to the first responder.
class QtWindowWidget : public QMainWindow {
public:
    explicit QtWindowWidget(QtWindowPeer& peer);
    void detach() { peer_ = nullptr; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QtWindowPeer* peer_;
};

// A window shown as a QMainWindow: the application's main menu is its menu bar (as Linux
// applications show it), the content view its central widget.
class QtWindowPeer : public WindowPeer {
public:
    explicit QtWindowPeer(NSWindow& window);
    ~QtWindowPeer() override;

    // The widget of a window that the desktop shows; null otherwise.
    static QtWindowWidget* widgetOf(const NSWindow& window);

    NSWindow& window() const { return window_; }
    QtWindowWidget* widget() const { return widget_; }

    void setFrame(const NSRect& frame) override;
    void orderFront(bool makeKey) override;
    void orderOut() override;
    void close() override;
    void update() override;
    CGFloat contentInsetTop() const override;
    void setFullScreen(bool fullScreen) override;
    void miniaturize() override;
    unsigned long platformWindowId() const override;
    std::unique_ptr<ViewPeer> createViewPeer(NSView& view) override;
    void mainMenuChanged(NSMenu* menu) override;

    // Called by the widget.
    void widgetGeometryChanged();

private:
    bool showsMenuBar() const;

    NSWindow& window_;
    QPointer<QtWindowWidget> widget_;
    QWidget* central_;
    bool applyingFrame_ = false;
    Qt::WindowFlags flags_;
};

}  // namespace sys
