/*
 * Adapts an NSHostingView to a QWidget. The constructor registers display and popover handlers on
 * the view; each ended pass dresses the child widgets of the tree's desktop views and schedules a
 * repaint, and paintEvent draws the view's display list, running a frame timer while the list is
 * animating. Pointer, wheel, key and tooltip events are forwarded to the view's graph, and its
 * answer decides whether Qt propagates the event further. Child widgets are event-filtered so
 * their focus changes reach the window and the graph. Popovers are QtPopover windows whose
 * lifetime is held by a token returned to the view.
 */
#include "System/UI/Qt/QtHostingWidget.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "System/AppKit/NSColor.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/Qt/QtKeyEvents.h"
#include "System/AppKit/Qt/QtViewPeer.h"
#include "System/UI/Color.h"
#include "System/UI/NSHostingView.h"
#include "System/UI/PlatformSelectableText.h"
#include "System/UI/PlatformTextField.h"
#include "System/UI/Qt/QtSelectableText.h"
#include "System/UI/Qt/detail/QtPopupPlacement.h"
#include "System/UI/Qt/detail/QtText.h"

namespace sys {

namespace {

// A steady clock keeps spinner time from jumping when the wall clock is adjusted.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

CGPoint point(const QPointF& p) { return CGPoint{p.x(), p.y()}; }

// Null when the view has no peer or its peer is not a Qt one.
QWidget* widgetOf(const NSView& view) {
    auto* peer = dynamic_cast<QtViewPeer*>(view.peer());
    return peer ? peer->widget() : nullptr;
}

// A popover: a popup window next to its anchor, hosting the popover's content. Closing it
// (a click elsewhere, Escape) tells the view it was dismissed; dropping its token closes it
// without telling.
class QtPopover : public QWidget {
public:
    // Example: a fitting size of 100.2 x 40 gives a hosted widget of 101 x 40 at (8, 8) and a
    // window of 117 x 56.
    QtPopover(View content, std::function<void()> dismissed)
        : QWidget(nullptr, Qt::Popup), view_(std::make_shared<NSHostingView>(std::move(content))), dismissed_(std::move(dismissed)) {
        // Closing deletes the popover, which is why every holder keeps it through a QPointer.
        setAttribute(Qt::WA_DeleteOnClose);
        NSSize size = view_->fittingSize();
        view_->setFrameSize(size);
        hosted_ = new QtHostingWidget(*view_, this);
        hosted_->setGeometry(padding, padding, static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)));
        resize(hosted_->width() + 2 * padding, hosted_->height() + 2 * padding);
    }
    // Deleted in the body so the hosted widget, which refers to view_, goes before the member
    // releases the hosting view; the base destructor would delete it only afterwards.
    ~QtPopover() override { delete hosted_; }

    void closeQuietly() {
        // With the callback cleared, hideEvent finds nothing to call.
        dismissed_ = nullptr;
        close();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        auto background = Color(NSColor::windowBackgroundColor()).resolve(view_->colorScheme());
        painter.setPen(QColor(0, 0, 0, 60));
        painter.setBrush(QColor::fromRgbF(static_cast<float>(background.red), static_cast<float>(background.green),
                                          static_cast<float>(background.blue)));
        // Inset by half a pixel so the one-pixel border falls on whole pixels inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        // exchange makes the callback run at most once, even if the popover is hidden again.
        if (auto dismissed = std::exchange(dismissed_, nullptr)) dismissed();
    }

private:
    static constexpr int padding = 8;
    std::shared_ptr<NSHostingView> view_;
    QtHostingWidget* hosted_;
    std::function<void()> dismissed_;
};

}  // namespace

QtHostingWidget::QtHostingWidget(NSHostingView& view, QWidget* parent)
    : QWidget(parent), view_(view), viewAlive_(view.lifetime()) {
    // Tracking delivers moves without a button held, which hover needs; StrongFocus lets the
    // widget take keys.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // About a frame of the display, while something moves.
    frameTimer_.setInterval(16);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer_, &QTimer::timeout, this, [this] { update(); });
    // The view can outlive this widget, so both handlers check the guarded pointer before using
    // it.
    QPointer<QtHostingWidget> self(this);
    view_.setShownByDesktop(true);
    view_.setDisplayHandler([self] {
        if (self) self->passEnded();
    });
    view_.setPopoverHandler([self](const CGRect& anchor, Edge::Value edge, View content, std::function<void()> dismissed) {
        return self ? self->presentPopover(anchor, edge, std::move(content), std::move(dismissed)) : nullptr;
    });
}

std::shared_ptr<void> QtHostingWidget::presentPopover(const CGRect& anchor, int arrowEdge, View content,
                                                     std::function<void()> dismissed) {
    // Guarded, because the popover deletes itself when closed by a click elsewhere or Escape.
    QPointer<QtPopover> popover = new QtPopover(std::move(content), std::move(dismissed));
    // The arrow's edge faces the anchor: a popover with its arrow on top hangs below it, on
    // the anchor's screen.
    const QRect at(mapToGlobal(QPoint(static_cast<int>(anchor.origin.x), static_cast<int>(anchor.origin.y))),
                   QSize(static_cast<int>(anchor.size.width), static_cast<int>(anchor.size.height)));
    QScreen* shownOn = QGuiApplication::screenAt(at.center());
    if (!shownOn) shownOn = screen();
    // No screen known (none attached): nothing to keep it inside.
    const QRect area = shownOn ? shownOn->availableGeometry() : QRect(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21);
    popover->move(detail::popupPosition(at, popover->size(), arrowEdge, area));
    popover->show();
    // Dropping the last copy of the token closes the popover without reporting a dismissal; if the
    // popover already closed, the guarded pointer is null and nothing happens.
    struct Token {
        QPointer<QtPopover> popover;
        ~Token() {
            if (popover) popover->closeQuietly();
        }
    };
    auto token = std::make_shared<Token>();
    token->popover = popover;
    return token;
}

QtHostingWidget::~QtHostingWidget() {
    // The view goes first when its window closes: its peer, this widget, after it.
    if (!viewAlive_.expired()) {
        view_.setDisplayHandler(nullptr);
        view_.setPopoverHandler(nullptr);
        view_.setShownByDesktop(false);
    }
    for (const auto& object : watched_) {
        if (object) object->removeEventFilter(this);
    }
}

void QtHostingWidget::passEnded() {
    dressPlatformViews();
    update();
}

void QtHostingWidget::dressPlatformViews() {
    for (const auto& subview : view_.subviews()) {
        // A popover's tree is in no window, so no window gives its desktop views their widgets.
        if (!subview->peer() && !view_.window()) subview->setPeer(QtViewPeer::make(*subview, this));
        QWidget* widget = widgetOf(*subview);
        if (!widget) continue;
        // Destroyed widgets are pruned first, so the search below installs the filter exactly once
        // per live widget.
        std::erase_if(watched_, [](const QPointer<QObject>& object) { return object.isNull(); });
        if (std::find(watched_.begin(), watched_.end(), widget) == watched_.end()) {
            watched_.emplace_back(widget);
            widget->installEventFilter(this);
        }
        if (auto* field = dynamic_cast<PlatformTextField*>(subview.get())) {
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                edit->setPlaceholderText(QString::fromStdString(field->placeholderString));
                edit->setFont(detail::qtFont(field->font));
                edit->setEnabled(field->isEnabled);
            }
        }
        if (auto* text = dynamic_cast<PlatformSelectableText*>(subview.get())) {
            if (auto* leaf = dynamic_cast<QtSelectableText*>(widget)) leaf->setContent(text->content);
        }
        // Only the part the scroll views above leave visible shows.
        auto visible = view_.visibleRect(*subview);
        if (!visible) continue;
        QRect area = widget->geometry();
        // QRect's two-point form includes its bottom-right corner, hence the minus one. Example:
        // visible x 10.5, width 20 gives floor 10 to ceil(30.5) - 1 = 30, a width of 21.
        QRect shown(QPoint(static_cast<int>(std::floor(visible->origin.x)), static_cast<int>(std::floor(visible->origin.y))),
                    QPoint(static_cast<int>(std::ceil(visible->origin.x + visible->size.width)) - 1,
                           static_cast<int>(std::ceil(visible->origin.y + visible->size.height)) - 1));
        if (shown.contains(area)) widget->clearMask();
        else widget->setMask(QRegion(shown.translated(-area.topLeft()) & QRect(QPoint(0, 0), area.size())));
    }
}

void QtHostingWidget::paintEvent(QPaintEvent*) {
    ++paints_;
    DisplayList list = view_.displayList();
    QPainter painter(this);
    painter_.paint(painter, list, steadySeconds());
    // The timer repaints about every 16 ms only while the list reports animation; a still list
    // stops it.
    if (list.animating && !frameTimer_.isActive()) frameTimer_.start();
    if (!list.animating && frameTimer_.isActive()) frameTimer_.stop();
}

void QtHostingWidget::mousePressEvent(QMouseEvent* event) {
    // Other buttons get Qt's default handling.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Ignoring lets Qt pass the press on to the parent widget.
    if (view_.graph().mouseDown(point(event->position()), 1)) event->accept();
    else event->ignore();
}

void QtHostingWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // A click count of 2 tells the graph it is a double click; the event is accepted whatever the
    // graph answers.
    view_.graph().mouseDown(point(event->position()), 2);
}

void QtHostingWidget::mouseMoveEvent(QMouseEvent* event) {
    // A held left button makes a move a drag.
    if (event->buttons() & Qt::LeftButton) view_.graph().mouseDragged(point(event->position()));
    else view_.graph().mouseMoved(point(event->position()));
}

void QtHostingWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    view_.graph().mouseUp(point(event->position()));
}

void QtHostingWidget::leaveEvent(QEvent* event) {
    // No point tells the graph the pointer has left, ending hover.
    view_.graph().mouseMoved(std::nullopt);
    QWidget::leaveEvent(event);
}

void QtHostingWidget::wheelEvent(QWheelEvent* event) {
    // A touchpad gives pixels; a wheel notch scrolls three lines of about 16 points.
    QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0 * 48.0;
    if (event->inverted()) delta = -delta;
    // The graph's answer decides whether the event is accepted or passed on.
    if (view_.graph().scrollWheel(point(event->position()), -delta.x(), -delta.y())) event->accept();
    else event->ignore();
}

void QtHostingWidget::keyPressEvent(QKeyEvent* event) {
    if (view_.graph().keyDown(nsEventFromQt(*event))) event->accept();
    else event->ignore();  // on to the window, which hands it to the first responder's chain
}

void QtHostingWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Skipped when the view is already first responder, so no needless responder change happens.
    if (auto* window = view_.window(); window && window->firstResponder() != &view_) window->makeFirstResponder(&view_);
}

void QtHostingWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The desktop's look changed: colours are resolved again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange ||
        event->type() == QEvent::StyleChange) {
        // The new pass's end calls passEnded, which repaints with the resolved colours.
        view_.graphNeedsPass();
    }
}

bool QtHostingWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (auto text = view_.graph().helpText(point(help->pos()))) {
            QToolTip::showText(help->globalPos(), QString::fromStdString(*text), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        // Returning true with or without text keeps QWidget's own tooltip handling from running.
        return true;
    }
    return QWidget::event(event);
}

bool QtHostingWidget::eventFilter(QObject* watched, QEvent* event) {
    // Focus entering a watched child makes its subview first responder and tells the graph. Focus
    // leaving clears the graph's focus only if that subview still holds it, so a sibling that
    // already took focus is not erased. The event is never consumed here.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        for (const auto& subview : view_.subviews()) {
            if (widgetOf(*subview) != watched) continue;
            if (event->type() == QEvent::FocusIn) {
                if (auto* window = view_.window()) window->makeFirstResponder(subview.get());
                view_.graph().platformFocusChanged(subview.get());
            } else if (view_.graph().focusedPlatformView() == subview.get()) {
                view_.graph().platformFocusChanged(nullptr);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace sys
