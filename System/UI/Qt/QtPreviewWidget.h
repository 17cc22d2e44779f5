#pragma once

#include <QLabel>
#include <QMovie>
#include <memory>

namespace sys {

class QLPreviewView;

// The widget of a QLPreviewView: an image file scaled to fit, kept in proportion and centred;
// an animated GIF plays with Qt's movie player when the view starts by itself, loops, and
// pauses while the widget is hidden.
class QtPreviewWidget : public QLabel {
public:
    QtPreviewWidget(QLPreviewView& view, QWidget* parent);
    ~QtPreviewWidget() override;

    QMovie* movie() const { return movie_.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void load();
    void fit();

    QLPreviewView& view_;
    std::weak_ptr<bool> viewAlive_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<QMovie> movie_;
    QImage still_;
};

}  // namespace sys
