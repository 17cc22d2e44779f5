#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <string>

#include "System/Dispatch/DispatchQueue.h"

namespace corvale::test {

// Runs `act` on the application's modal dialog once it shows, from the main queue: the
// dialog's own loop must drain it, as it does for every modal dialog.
inline void whenModalShown(std::function<void(QWidget& dialog)> act) {
    sys::DispatchQueue::main().async([act = std::move(act)] {
        auto* dialog = QApplication::activeModalWidget();
        if (!dialog) return whenModalShown(act);
        act(*dialog);
    });
}

// Clicks the button with `text` of the modal dialog once it shows, after typing `typed` into
// its text field when one is given.
inline void clickWhenShown(const QString& text, const QString& typed = {}) {
    whenModalShown([text, typed](QWidget& dialog) {
        if (auto* field = dialog.findChild<QLineEdit*>(); field && !typed.isNull()) field->setText(typed);
        for (auto* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == text) return button->click();
        }
    });
}

// Chooses `path` in the file dialog once it shows.
inline void chooseWhenShown(const std::string& path) {
    whenModalShown([path](QWidget& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files) return chooseWhenShown(path);
        files->selectFile(QString::fromStdString(path));
        QMetaObject::invokeMethod(files, "accept");
    });
}

}  // namespace corvale::test
