/*
 * Mirrors model views as Qt widgets and keeps the two in step both ways. make creates the widget
 * through a registered factory or a built-in choice by class, and the constructor tags the widget
 * with its view's address and wires text edits so typing and selection reach the EditableTextView.
 * Model changes arrive through setText, valueChanged and the other overrides; applyingText_ marks
 * writes the model caused so they are not reported back. The destructor removes the tag and the
 * connections, and deletes the widget only when the peer owns it.
 */
#include "System/AppKit/Qt/QtViewPeer.h"

#include <QBuffer>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <map>

#include "System/AppKit/EditableTextView.h"
#include "System/AppKit/NSButton.h"
#include "System/AppKit/NSImage.h"
#include "System/AppKit/NSProgressIndicator.h"
#include "System/AppKit/Qt/QtGeometry.h"

namespace sys {

namespace {

// Property name under which each widget keeps its view's address, read back by viewOf.
const char* const viewProperty = "corvaleView";

std::map<std::string, QtViewPeer::Factory>& factories() {
    // Shared by every peer; registerFactory replaces any factory already registered for the same
    // class name.
    static std::map<std::string, QtViewPeer::Factory> registry;
    return registry;
}

QWidget* makeWidget(NSView& view, QWidget* parent) {
    // A factory matches the exact class name and wins over the built-in choices; those test class
    // kinds in order, and any other view becomes a plain QWidget.
    auto found = factories().find(view.className());
    if (found != factories().end()) return found->second(view, parent);
    if (view.isKindOfClass("NSTextField")) return new QLineEdit(parent);
    if (view.isKindOfClass("NSTextView")) return new QPlainTextEdit(parent);
    if (view.isKindOfClass("NSButton")) {
        auto* button = new QPushButton(parent);
        button->setText(QString::fromStdString(static_cast<NSButton&>(view).title()));
        // The model decides what a click does; the peer goes before its view does.
        QObject::connect(button, &QPushButton::clicked, button,
                         [&view] { static_cast<NSButton&>(view).performClick(); });
        return button;
    }
    if (view.isKindOfClass("NSProgressIndicator")) return new QProgressBar(parent);
    return new QWidget(parent);
}

}  // namespace

void QtViewPeer::registerFactory(const std::string& className, Factory factory) {
    factories()[className] = std::move(factory);
}

std::unique_ptr<QtViewPeer> QtViewPeer::make(NSView& view, QWidget* parent) {
    auto peer = std::make_unique<QtViewPeer>(view, makeWidget(view, parent), true);
    // Qt leaves a child added to an already visible parent hidden until it is shown, so each new
    // widget is shown here.
    peer->widget_->show();
    return peer;
}

QtViewPeer::QtViewPeer(NSView& view, QWidget* widget, bool owned) : view_(view), widget_(widget), owned_(owned) {
    // The view's address is stored as an integer so viewOf can map a widget Qt hands out back to
    // its view.
    widget_->setProperty(viewProperty, QVariant::fromValue(reinterpret_cast<quintptr>(&view_)));
    connectText();
}

QtViewPeer::~QtViewPeer() {
    if (!widget_) return;
    // Cleared so a widget that outlives the peer, such as the window's central widget, no longer
    // maps to this view; the disconnect stops any lambda holding this or the view from running
    // again.
    widget_->setProperty(viewProperty, QVariant());
    QObject::disconnect(widget_, nullptr, nullptr, nullptr);
    // Only widgets made by make are deleted; the QPointer is null if Qt already deleted the
    // widget, which the early return covers.
    if (owned_) delete widget_.data();
}

NSView* QtViewPeer::viewOf(const QWidget* widget) {
    if (!widget) return nullptr;
    auto value = widget->property(viewProperty);
    return value.isValid() ? reinterpret_cast<NSView*>(value.value<quintptr>()) : nullptr;
}

void QtViewPeer::connectText() {
    // Only views that are EditableTextView get their edits reported, and only through line or
    // plain-text edits.
    auto* text = dynamic_cast<EditableTextView*>(&view_);
    if (!text) return;
    if (auto* line = qobject_cast<QLineEdit*>(widget_)) {
        QObject::connect(line, &QLineEdit::textChanged, [this, text](const QString& value) {
            // While setText writes the model's own text, the change is not sent back to it.
            if (!applyingText_) text->platformTextChanged(value.toStdString());
        });
        auto selection = [text, line] {
            // A selection reports its start and length; with none the caret is a zero-length
            // range, so a caret after the third character gives {3, 0}.
            if (line->hasSelectedText()) {
                text->platformSelectionChanged(
                    NSRange{std::size_t(line->selectionStart()), std::size_t(line->selectionLength())});
            } else {
                text->platformSelectionChanged(NSRange{std::size_t(line->cursorPosition()), 0});
            }
        };
        QObject::connect(line, &QLineEdit::selectionChanged, selection);
        QObject::connect(line, &QLineEdit::cursorPositionChanged, selection);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget_)) {
        QObject::connect(edit, &QPlainTextEdit::textChanged, [this, text, edit] {
            if (!applyingText_) text->platformTextChanged(edit->toPlainText().toStdString());
        });
        QObject::connect(edit, &QPlainTextEdit::selectionChanged, [text, edit] {
            auto cursor = edit->textCursor();
            text->platformSelectionChanged(NSRange{std::size_t(cursor.selectionStart()),
                                                   std::size_t(cursor.selectionEnd() - cursor.selectionStart())});
        });
    }
}

void QtViewPeer::setFrame(const NSRect& frame) {
    if (!owned_ || !widget_) return;  // the window lays out its central widget
    // The superview's height goes into the conversion; a view with no superview passes 0.
    CGFloat parentHeight = view_.superview() ? view_.superview()->frame().size.height : 0;
    widget_->setGeometry(detail::toQtChildRect(frame, parentHeight));
}

void QtViewPeer::setHidden(bool hidden) {
    if (owned_ && widget_) widget_->setVisible(!hidden);
}

void QtViewPeer::setText(const std::string& text) {
    applyingText_ = true;
    if (auto* line = qobject_cast<QLineEdit*>(widget_)) {
        // Unchanged text is not set again, as QLineEdit::setText and setPlainText reset the cursor
        // and the undo history.
        if (line->text().toStdString() != text) line->setText(QString::fromStdString(text));
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget_)) {
        if (edit->toPlainText().toStdString() != text) edit->setPlainText(QString::fromStdString(text));
    }
    applyingText_ = false;
}

void QtViewPeer::valueChanged() {
    auto* bar = qobject_cast<QProgressBar*>(widget_);
    if (const auto* indicator = dynamic_cast<const NSProgressIndicator*>(&view_); bar && indicator) {
        // Steps fine enough for any bar on a screen; an empty range makes Qt's busy bar.
        constexpr int steps = 10000;
        bar->setRange(0, indicator->isIndeterminate() ? 0 : steps);
        // A fraction of 0.25 sets 2500 of 10000; an indeterminate indicator gets the range 0 to 0.
        bar->setValue(indicator->isIndeterminate() ? 0 : static_cast<int>(indicator->fraction() * steps));
    }
    auto* button = qobject_cast<QPushButton*>(widget_);
    if (const auto* model = dynamic_cast<const NSButton*>(&view_); button && model) {
        // Buttons follow their model's title and enabled state on every value change.
        button->setText(QString::fromStdString(model->title()));
        button->setEnabled(model->isEnabled());
    }
}

void QtViewPeer::setEditable(bool editable) {
    if (auto* line = qobject_cast<QLineEdit*>(widget_)) line->setReadOnly(!editable);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget_)) edit->setReadOnly(!editable);
}

namespace {

// The standard edit actions on a Qt text widget; `deleteBackward` removes the selection, or
// the character before the cursor when nothing is selected, as the model does.
template <class Edit, class Delete>
bool runEditAction(Edit* edit, const std::string& action, Delete deleteBackward) {
    // Unknown actions return false so the caller can handle them another way.
    if (action == "selectAll:") edit->selectAll();
    else if (action == "cut:") edit->cut();
    else if (action == "copy:") edit->copy();
    else if (action == "paste:") edit->paste();
    else if (action == "undo:") edit->undo();
    else if (action == "redo:") edit->redo();
    else if (action == "delete:") deleteBackward();
    else return false;
    return true;
}

}  // namespace

bool QtViewPeer::performEditAction(const std::string& action) {
    if (auto* line = qobject_cast<QLineEdit*>(widget_)) {
        return runEditAction(line, action, [line] { line->hasSelectedText() ? line->del() : line->backspace(); });
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget_)) {
        return runEditAction(edit, action, [edit] {
            auto cursor = edit->textCursor();
            cursor.hasSelection() ? cursor.removeSelectedText() : cursor.deletePreviousChar();
        });
    }
    // Widgets that are not text edits take no edit actions.
    return false;
}

void QtViewPeer::focus() {
    // An already focused widget is left alone so no extra focus events go out.
    if (widget_ && !widget_->hasFocus()) widget_->setFocus(Qt::OtherFocusReason);
}

std::shared_ptr<NSImage> QtViewPeer::snapshot(CGFloat scale) const {
    if (!widget_ || widget_->size().isEmpty()) return nullptr;
    // The widget and its children as the desktop paints them, at the scale asked for.
    QPixmap pixels(widget_->size() * scale);
    // A 100 by 40 widget at scale 2 renders into 200 by 80 pixels, while the device pixel ratio
    // lets it paint in its own 100 by 40 coordinates.
    pixels.setDevicePixelRatio(scale);
    pixels.fill(Qt::transparent);
    widget_->render(&pixels, QPoint(), QRegion(), QWidget::DrawChildren);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The pixels go through PNG because NSImage is built from encoded data here; a failed encode
    // or decode yields null.
    if (!pixels.toImage().save(&buffer, "PNG")) return nullptr;
    auto image = NSImage::fromData(Data(reinterpret_cast<const std::uint8_t*>(png.constData()), static_cast<std::size_t>(png.size())));
    if (!image) return nullptr;
    // Sized in points, however many pixels a point has.
    auto sized = NSImage::withSize(NSSize{static_cast<CGFloat>(widget_->width()), static_cast<CGFloat>(widget_->height())});
    // The decoded bitmap goes into an image of the widget's size in points, so the 200 by 80
    // pixels above show as 100 by 40.
    sized->addRepresentation(image->bitmapRepresentation());
    return sized;
}

}  // namespace sys
