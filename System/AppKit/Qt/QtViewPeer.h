#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "System/AppKit/NSView.h"
#include "System/AppKit/WindowingBackend.h"

namespace sys {

// A view shown as a Qt widget inside its superview's widget. Text fields are line edits and
// text views plain-text edits, which edit with the desktop's own keys, clipboard and undo;
// other views are plain widgets unless a factory is registered for their class (the
// declarative views' hosting view registers its own).
class QtViewPeer : public ViewPeer {
public:
    // Makes the widget of `view` inside `parent`.
    using Factory = std::function<QWidget*(NSView& view, QWidget* parent)>;
    static void registerFactory(const std::string& className, Factory factory);

    // A peer for `view` whose widget is made as a child of `parent`.
    static std::unique_ptr<QtViewPeer> make(NSView& view, QWidget* parent);
    // A peer around a widget someone else owns (the window's central widget).
    QtViewPeer(NSView& view, QWidget* widget, bool owned);
    ~QtViewPeer() override;

    QWidget* widget() const { return widget_; }
    // The view a widget shows; null for other widgets.
    static NSView* viewOf(const QWidget* widget);

    void setFrame(const NSRect& frame) override;
    void setHidden(bool hidden) override;
    void setText(const std::string& text) override;
    void setEditable(bool editable) override;
    void valueChanged() override;
    bool performEditAction(const std::string& action) override;
    void focus() override;
    std::shared_ptr<NSImage> snapshot(CGFloat scale) const override;

private:
    void connectText();

    NSView& view_;
    QPointer<QWidget> widget_;
    bool owned_;
    bool applyingText_ = false;
};

}  // namespace sys
