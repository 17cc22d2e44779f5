/*
 * Gives each model window a QMainWindow subclass and relays between the two. The peer pushes the
 * model's frame, style, title, level and main menu into the widget; the widget's move, resize,
 * close, activation and key events go back to the model through the peer. applyingFrame_ keeps
 * frames the peer sets from being reported as changes the person made, and flags_ holds the last
 * window flags so they are reset only when they differ. View peers for the root view wrap the
 * central widget, and children hang off their superview's widget.
 */
#include "System/AppKit/Qt/QtWindowPeer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <cmath>

#include "System/AppKit/NSMenu.h"
#include "System/AppKit/NSMenuItem.h"
#include "System/AppKit/Qt/QtGeometry.h"
#include "System/AppKit/Qt/QtKeyEvents.h"
#include "System/AppKit/Qt/QtViewPeer.h"

namespace sys {

namespace {

void fillMenu(QMenu* target, const NSMenu& menu);

// The action holds only a weak reference, so a menu item the model released turns its action into
// a no-op rather than being kept alive.
QAction* makeAction(QObject* parent, const std::shared_ptr<NSMenuItem>& item) {
    auto* action = new QAction(QString::fromStdString(item->title()), parent);
    action->setEnabled(item->isEnabled());
    auto shortcut = item->portableShortcut();
    if (!shortcut.empty()) action->setShortcut(QKeySequence::fromString(QString::fromStdString(shortcut)));
    std::weak_ptr<NSMenuItem> weak = item;
    QObject::connect(action, &QAction::triggered, [weak] {
        if (auto chosen = weak.lock()) chosen->performAction();
    });
    return action;
}

// Separators and submenus are copied at any depth; each action is parented to the menu it sits in.
void fillMenu(QMenu* target, const NSMenu& menu) {
    for (const auto& item : menu.items()) {
        if (item->isSeparatorItem()) {
            target->addSeparator();
        } else if (item->submenu()) {
            fillMenu(target->addMenu(QString::fromStdString(item->title())), *item->submenu());
        } else {
            target->addAction(makeAction(target, item));
        }
    }
}

}  // namespace

// The widget ----------------------------------------------------------------------------

QtWindowWidget::QtWindowWidget(QtWindowPeer& peer) : peer_(&peer) {}

void QtWindowWidget::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Each handler checks peer_, as the widget is deleted only later, after its peer.
    if (peer_) peer_->widgetGeometryChanged();
}

void QtWindowWidget::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (peer_) peer_->widgetGeometryChanged();
}

void QtWindowWidget::closeEvent(QCloseEvent* event) {
    // The window decides (its delegate may refuse); it hides or deletes this widget itself.
    event->ignore();
    if (peer_) peer_->window().platformCloseRequested();
}

void QtWindowWidget::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !peer_) return;
    // Losing activation resigns key only while the model still counts the window as key, so the
    // model is not told twice.
    if (isActiveWindow()) peer_->window().platformBecameKey();
    else if (peer_->window().isKeyWindow()) peer_->window().platformResignedKey();
}

void QtWindowWidget::keyPressEvent(QKeyEvent* event) {
    if (!peer_) return QMainWindow::keyPressEvent(event);
    // Key presses go to the model's first responder instead of Qt's own handling.
    peer_->window().firstResponder()->keyDown(nsEventFromQt(*event));
}

// The peer ------------------------------------------------------------------------------

QtWindowPeer::QtWindowPeer(NSWindow& window) : window_(window), widget_(new QtWindowWidget(*this)) {
    // The root view's peer wraps this central widget without owning it.
    central_ = new QWidget(widget_);
    widget_->setCentralWidget(central_);
    // Closing must not destroy the widget: closeEvent defers to the model, and the peer decides
    // when the widget goes.
    widget_->setAttribute(Qt::WA_DeleteOnClose, false);
    widget_->setProperty("corvaleWindowNumber", QVariant::fromValue(static_cast<qlonglong>(window.windowNumber())));
    // Baseline for update, which resets the flags only when they change.
    flags_ = widget_->windowFlags();
}

QtWindowPeer::~QtWindowPeer() {
    if (!widget_) return;
    // The widget is cut loose from the peer, hidden and deleted later, since deleting it at once
    // could happen inside one of its own event handlers.
    widget_->detach();
    widget_->hide();
    widget_->deleteLater();
}

QtWindowWidget* QtWindowPeer::widgetOf(const NSWindow& window) {
    auto* peer = dynamic_cast<QtWindowPeer*>(window.peer());
    // Null for a window whose peer is not a Qt window peer.
    return peer ? peer->widget_.data() : nullptr;
}

void QtWindowPeer::setFrame(const NSRect& frame) {
    if (!widget_) return;
    // Move and resize events caused by this call are not reported back as changes the person made.
    applyingFrame_ = true;
    const QRect rect = detail::toQtRect(frame);
    // A window the person may not resize is pinned at its size; code may still resize it.
    if (!(window_.styleMask() & NSWindowStyleMask::resizable)) widget_->setFixedSize(rect.size());
    widget_->setGeometry(rect);
    applyingFrame_ = false;
}

void QtWindowPeer::widgetGeometryChanged() {
    // The geometry of a hidden window is not reported.
    if (applyingFrame_ || !widget_ || !widget_->isVisible()) return;
    window_.platformFrameChanged(detail::fromQtRect(widget_->geometry()));
}

void QtWindowPeer::orderFront(bool makeKey) {
    if (!widget_) return;
    // Shown at the frame the model holds, even where the window manager had other plans.
    setFrame(window_.frame());
    widget_->show();
    // Minimised by the window manager while the model holds it open: it comes back.
    if ((widget_->windowState() & Qt::WindowMinimized) && !window_.isMiniaturized()) {
        widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
    }
    widget_->raise();
    // Only a request to make the window key activates it; otherwise it is just raised.
    if (makeKey) widget_->activateWindow();
}

void QtWindowPeer::orderOut() {
    if (widget_) widget_->hide();
}

void QtWindowPeer::close() {
    if (widget_) widget_->hide();
}

void QtWindowPeer::update() {
    if (!widget_) return;
    auto mask = window_.styleMask();
    bool titled = mask & NSWindowStyleMask::titled;
    widget_->setWindowTitle(QString::fromStdString(window_.title()));

    Qt::WindowFlags flags = Qt::Window;
    if (!titled) {
        flags |= Qt::FramelessWindowHint;
    } else {
        // CustomizeWindowHint shows only the buttons added below, so a titled window with only
        // close enabled gets a close button and no minimise or maximise.
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint;
        auto enabled = [&](NSWindowButton b) { return window_.standardWindowButton(b)->isEnabled(); };
        if (enabled(NSWindowButton::closeButton)) flags |= Qt::WindowCloseButtonHint;
        if (enabled(NSWindowButton::miniaturizeButton)) flags |= Qt::WindowMinimizeButtonHint;
        if (enabled(NSWindowButton::zoomButton)) flags |= Qt::WindowMaximizeButtonHint;
    }
    // Floating and higher levels stay above other windows.
    if (window_.level() >= NSWindowLevel::floating) flags |= Qt::WindowStaysOnTopHint;
    if (flags != flags_) {
        // New flags re-create the native window, which hides it: show it again as it was.
        bool visible = widget_->isVisible();
        flags_ = flags;
        widget_->setWindowFlags(flags);
        if (visible) {
            setFrame(window_.frame());
            widget_->show();
        }
    }
    if (mask & NSWindowStyleMask::resizable) {
        // The window's size bounds become the window manager's size hints.
        auto side = [](CGFloat points, int fallback) {
            // A bound of 0, a negative one or one at or past Qt's limit means none; others round
            // up, so 199.2 points gives 200.
            return points > 0 && points < QWIDGETSIZE_MAX ? static_cast<int>(std::ceil(points)) : fallback;
        };
        widget_->setMinimumSize(side(window_.minSize().width, 0), side(window_.minSize().height, 0));
        widget_->setMaximumSize(side(window_.maxSize().width, QWIDGETSIZE_MAX), side(window_.maxSize().height, QWIDGETSIZE_MAX));
    } else {
        auto size = detail::toQtRect(window_.frame()).size();
        widget_->setFixedSize(size);
    }
}

bool QtWindowPeer::showsMenuBar() const {
    // menuWidget is tested first because menuBar() creates an empty bar when there is none.
    return widget_ && widget_->menuWidget() && !widget_->menuBar()->actions().isEmpty();
}

CGFloat QtWindowPeer::contentInsetTop() const {
    return showsMenuBar() ? widget_->menuBar()->sizeHint().height() : 0;
}

void QtWindowPeer::mainMenuChanged(NSMenu* menu) {
    if (!widget_) return;
    CGFloat before = contentInsetTop();
    // Only titled windows show a menu bar; an untitled window or a null menu removes it.
    bool wanted = menu && (window_.styleMask() & NSWindowStyleMask::titled);
    if (!wanted) {
        if (widget_->menuWidget()) widget_->setMenuWidget(nullptr);
    } else {
        auto* bar = widget_->menuBar();
        bar->clear();
        for (const auto& item : menu->items()) {
            // Top-level separators have no place in a menu bar and are skipped.
            if (item->isSeparatorItem()) continue;
            if (item->submenu()) fillMenu(bar->addMenu(QString::fromStdString(item->title())), *item->submenu());
            else bar->addAction(makeAction(bar, item));
        }
    }
    // When the bar appears, vanishes or changes height, the model is told the content's top inset
    // moved.
    if (contentInsetTop() != before) window_.platformContentInsetChanged();
}

void QtWindowPeer::setFullScreen(bool fullScreen) {
    if (!widget_) return;
    if (fullScreen) widget_->showFullScreen();
    else widget_->showNormal();
}

void QtWindowPeer::miniaturize() {
    if (widget_) widget_->showMinimized();
}

unsigned long QtWindowPeer::platformWindowId() const {
    // winId() would create the native window, so a widget not yet created answers 0 instead.
    return widget_ && widget_->testAttribute(Qt::WA_WState_Created) ? static_cast<unsigned long>(widget_->winId()) : 0;
}

std::unique_ptr<ViewPeer> QtWindowPeer::createViewPeer(NSView& view) {
    if (!widget_) return nullptr;
    // The root view wraps the central widget without owning it; any other view needs its
    // superview's Qt peer and widget, or no peer is made.
    if (!view.superview()) return std::make_unique<QtViewPeer>(view, central_, false);
    auto* parent = dynamic_cast<QtViewPeer*>(view.superview()->peer());
    if (!parent || !parent->widget()) return nullptr;
    return QtViewPeer::make(view, parent->widget());
}

}  // namespace sys
