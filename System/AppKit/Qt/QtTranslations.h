#pragma once

#include <memory>
#include <string>
#include <vector>

class QTranslator;

namespace sys {

// Qt's own texts (the file dialog's labels, the standard buttons, a text field's menu) in the
// language our strings tables are read in: Qt's translations for the first of the user's
// languages (StringsTable::preferredLanguages) that Qt has them for.
class QtTranslations {
public:
    // Installs them in the application; null when none fits (English needs none). The
    // translator stays installed while the returned object lives.
    static std::shared_ptr<QTranslator> install();
    static std::shared_ptr<QTranslator> install(const std::vector<std::string>& languages);
};

}  // namespace sys
