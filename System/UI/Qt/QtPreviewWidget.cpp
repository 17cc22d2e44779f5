/*
 * Shows the preview item of a QLPreviewView in a label, as a QMovie when the image reader reports
 * animation support and a frame count other than exactly one, and otherwise as a QImage read once.
 * load rebuilds the content whenever the view reports a change, and fit rescales it to the label
 * after each load and resize. showEvent and hideEvent resume and pause the movie, and the queued
 * finished handler restarts it, so an autostarting animation runs only while the widget is
 * visible.
 */
#include "System/UI/Qt/QtPreviewWidget.h"

#include <QImageReader>
#include <QResizeEvent>

#include "System/UI/QLPreviewView.h"

namespace sys {

QtPreviewWidget::QtPreviewWidget(QLPreviewView& view, QWidget* parent) : QLabel(parent), view_(view) {
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // The callback holds only a weak reference to alive_, so it stops calling load once the
    // widget's shared flag has been released.
    std::weak_ptr<bool> alive = alive_;
    view_.setOnChange([this, alive] {
        if (!alive.expired()) load();
    });
    // Loaded once here so the label shows the current item before the view reports any change.
    load();
}

QtPreviewWidget::~QtPreviewWidget() {
    *alive_ = false;
    // The view is left with no callback that captures this widget after it is gone.
    view_.setOnChange(nullptr);
}

void QtPreviewWidget::load() {
    // Earlier content is dropped first, so a view without an item leaves an empty label.
    movie_.reset();
    still_ = QImage();
    clear();
    const auto& item = view_.previewItem();
    if (!item) return;
    const QString path = QString::fromStdString(item->path());
    QImageReader reader(path);
    if (reader.supportsAnimation() && reader.imageCount() != 1) {
        movie_ = std::make_unique<QMovie>(path);
        // Keeping every decoded frame lets each restarted loop play without decoding the file
        // again.
        movie_->setCacheMode(QMovie::CacheAll);
        // The preview repeats an animation for as long as it is shown, whatever loop count the
        // file gives; restarted from the loop, never from inside the movie's own signal.
        connect(
            movie_.get(), &QMovie::finished, this,
            [this] {
                if (movie_ && isVisible() && view_.autostarts()) movie_->start();
            },
            Qt::QueuedConnection);
        setMovie(movie_.get());
        // fit runs after setMovie, so the first frame already appears at the label's size.
        fit();
        if (view_.autostarts() && isVisible()) movie_->start();
    } else {
        still_ = reader.read();
        fit();
    }
}

void QtPreviewWidget::fit() {
    if (movie_) {
        QSize natural = movie_->currentImage().size();
        // Before the first frame is decoded the current image is empty, so the size is read from
        // the file's header instead.
        if (natural.isEmpty()) {
            QImageReader reader(movie_->fileName());
            natural = reader.size();
        }
        // For example, a 400×200 animation in a 300×300 label plays at 300×150.
        if (!natural.isEmpty()) movie_->setScaledSize(natural.scaled(size(), Qt::KeepAspectRatio));
    } else if (!still_.isNull()) {
        // Scaled in device pixels and then tagged with the ratio, so a 300×300 label at ratio 2
        // gets a 600×600 image that stays sharp.
        QImage shown = still_.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        shown.setDevicePixelRatio(devicePixelRatioF());
        setPixmap(QPixmap::fromImage(shown));
    }
}

void QtPreviewWidget::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void QtPreviewWidget::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    if (!movie_ || !view_.autostarts()) return;
    // A paused movie resumes at its frame, while a stopped one starts again from the first.
    if (movie_->state() == QMovie::Paused) movie_->setPaused(false);
    else if (movie_->state() == QMovie::NotRunning) movie_->start();
}

void QtPreviewWidget::hideEvent(QHideEvent* event) {
    QLabel::hideEvent(event);
    // Only a running movie is paused, which is what lets showEvent tell a hidden movie from a
    // stopped one.
    if (movie_ && movie_->state() == QMovie::Running) movie_->setPaused(true);
}

}  // namespace sys
