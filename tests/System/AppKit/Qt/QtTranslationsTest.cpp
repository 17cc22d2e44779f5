#include "System/AppKit/Qt/QtTranslations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTranslator>

#include "tests/System/AppKit/Qt/DesktopFixture.h"

namespace {

using QtTranslationsTest = corvale::test::DesktopFixture;

// Qt's own parts of a dialog (here the file dialog's Cancel button) speak the user's language,
// the one our tables are read in; English needs nothing installed.
TEST_F(QtTranslationsTest, QtsOwnTextsFollowTheUsersLanguage) {
    struct Case {
        std::vector<std::string> languages;
        bool installs;
        QString cancel;
    };
    const Case cases[] = {
        {{"de-DE"}, true, "Abbrechen"},
        {{"de_AT.UTF-8"}, true, "Abbrechen"},
        {{"xx", "de"}, true, "Abbrechen"},
        {{"en-GB", "de"}, false, "Cancel"},
        {{}, false, "Cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languages.empty() ? "none" : c.languages.front());
        auto translations = sys::QtTranslations::install(c.languages);
        EXPECT_EQ(translations != nullptr, c.installs);
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(buttons);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove('&'), c.cancel);
    }
}

}  // namespace
