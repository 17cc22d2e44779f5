#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "System/UI/Qt/QtDisplayListPainter.h"
#include "System/UI/View.h"

namespace sys {

class NSHostingView;
class NSView;

// The widget of an NSHostingView: paints its display list, hands it the pointer (presses,
// hover, the wheel, tooltips) and the keys no child widget took, repaints when a pass ends
// and, while something moves (animations, spinners), at the display's pace. The text fields
// and selectable texts of the tree are its child widgets (line edits made by the desktop
// layer, QtSelectableText over the drawn text); it dresses them (placeholder, font, the text
// as drawn), clips them to what the scroll views leave visible and reports where the
// keyboard focus goes. Popovers are popup windows of their own hosting view, which gives its
// desktop views their widgets itself, as no window does.
class QtHostingWidget : public QWidget {
public:
    QtHostingWidget(NSHostingView& view, QWidget* parent);
    ~QtHostingWidget() override;

    NSHostingView& hostingView() const { return view_; }
    // Paints made so far (tests count the repaints a pass causes).
    int paintCount() const { return paints_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void passEnded();
    void dressPlatformViews();
    std::shared_ptr<void> presentPopover(const CGRect& anchor, int arrowEdge, View content, std::function<void()> dismissed);

    NSHostingView& view_;
    std::weak_ptr<bool> viewAlive_;
    QtDisplayListPainter painter_;
    QTimer frameTimer_;
    // The desktop layer disconnects and deletes these itself: held by guarded pointers.
    std::vector<QPointer<QObject>> watched_;
    int paints_ = 0;
};

}  // namespace sys
