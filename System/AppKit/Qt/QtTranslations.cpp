/*
 * Installs Qt's qtbase translation for the first preferred language that has one; the returned
 * shared pointer keeps it installed.
 */
#include "System/AppKit/Qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "System/Foundation/StringsTable.h"

namespace sys {

std::shared_ptr<QTranslator> QtTranslations::install() { return install(StringsTable::preferredLanguages()); }

std::shared_ptr<QTranslator> QtTranslations::install(const std::vector<std::string>& languages) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const auto& tag : languages) {
        // "de-DE" and "de_DE.UTF-8" both look for qtbase_de_DE, then qtbase_de.
        QString name = QString::fromStdString(tag).section('.', 0, 0).replace('-', '_');
        // An English tag ends the search even when later tags have translations, so ["en-US",
        // "de"] installs nothing.
        if (name.startsWith(QLatin1String("en"))) return nullptr;
        // The deleter uninstalls before deleting, and skips uninstalling once the application
        // object is gone.
        auto translator = std::shared_ptr<QTranslator>(new QTranslator, [](QTranslator* gone) {
            if (QCoreApplication::instance()) QCoreApplication::removeTranslator(gone);
            delete gone;
        });
        if (translator->load(QStringLiteral("qtbase_") + name, folder) && QCoreApplication::installTranslator(translator.get()))
            return translator;
    }
    return nullptr;
}

}  // namespace sys
