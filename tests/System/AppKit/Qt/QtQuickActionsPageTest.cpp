#include "System/AppKit/Qt/QtQuickActionsPage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <filesystem>

#include "System/Extension/Hosts/FileManagerHosts.h"
#include "System/Foundation/FileSupport.h"
#include "tests/System/AppKit/Qt/DesktopFixture.h"

namespace {

namespace fs = std::filesystem;

class QtQuickActionsPageTest : public corvale::test::DesktopFixture {
protected:
    void SetUp() override {
        corvale::test::DesktopFixture::SetUp();
        writeFile("App.app/Contents/PlugIns/Stub.appex/Contents/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.Stub</string>
<key>CFBundleExecutable</key><string>stub</string>
<key>NSExtension</key><dict><key>NSExtensionAttributes</key><dict>
<key>NSExtensionActivationRule</key><string>"public.image"</string>
<key>NSExtensionServiceFinderPreviewLabel</key><string>Copy Images</string>
</dict></dict>
</dict></plist>
)");
        writeFile("App.app/Contents/PlugIns/Stub.appex/Contents/MacOS/stub", "#!/bin/sh\n");
        fs::permissions(home() / "App.app/Contents/PlugIns/Stub.appex/Contents/MacOS/stub", fs::perms::owner_all);
        writeFile("system-data/Thunar/x", "");
        writeFile("system-data/caja/x", "");
        environment_.set("XDG_DATA_DIRS", (home() / "system-data").string());
        environment_.set("XDG_CONFIG_DIRS", (home() / "system-config").string());
        // Nor does a file manager installed on this machine.
        environment_.set("PATH", (home() / "bin").string());
    }
    sys::QuickActionSettings settings() const {
        return sys::QuickActionSettings((home() / "App.app/Contents/PlugIns").string(), sys::FileManagerHosts::all());
    }
    static QCheckBox* box(QWidget* window, const QString& text) {
        for (auto* candidate : window->findChildren<QCheckBox*>())
            if (candidate->text() == text) return candidate;
        return nullptr;
    }

    corvale::test::ScopedEnvironment environment_;
};

TEST_F(QtQuickActionsPageTest, TheExtensionPagesShowTheQuickActionsWithASwitchPerFileManager) {
    sys::QtQuickActionsPage page(settings());
    for (const char* address : {"x-apple.systempreferences:com.apple.LoginItems-Settings.extension?ExtensionItems",
                                "x-apple.systempreferences:com.apple.preferences.extensions",
                                "file:///System/Library/PreferencePanes/Extensions.prefPane"}) {
        SCOPED_TRACE(address);
        EXPECT_TRUE(page.openSettings(*sys::URL::string(address)));
    }
    EXPECT_FALSE(page.openSettings(*sys::URL::string(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera")));

    QWidget* window = page.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Quick Actions");
    auto groups = window->findChildren<QGroupBox*>();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0]->title(), "Copy Images");
    QStringList names;
    for (auto* candidate : window->findChildren<QCheckBox*>()) names << candidate->text();
    EXPECT_EQ(names, (QStringList{"Thunar", "Caja"}));

    // On registers the action, off takes exactly it away.
    const auto script = fs::path(sys::xdgConfigHome()) / "caja/scripts/Copy Images";
    box(window, "Caja")->click();
    EXPECT_TRUE(fs::exists(script));
    EXPECT_TRUE(box(window, "Caja")->isChecked());
    page.openSettings(*sys::URL::string("x-apple.systempreferences:com.apple.preferences.extensions"));
    EXPECT_TRUE(box(page.window(), "Caja")->isChecked()) << "shown again, the page reads what is installed";
    box(page.window(), "Caja")->click();
    EXPECT_FALSE(fs::exists(script));
    EXPECT_TRUE(desktop().scripted().alerts().empty());
}

TEST_F(QtQuickActionsPageTest, ASwitchThatFailsGoesBackAndAnAlertSaysWhy) {
    writeFile(".config/Thunar/uca.xml", "<actions><action>");
    sys::QtQuickActionsPage page(settings());
    ASSERT_TRUE(page.openSettings(*sys::URL::string("x-apple.systempreferences:com.apple.preferences.extensions")));
    auto* thunar = box(page.window(), "Thunar");
    ASSERT_TRUE(thunar);
    thunar->click();
    EXPECT_FALSE(thunar->isChecked());
    auto alerts = desktop().scripted().alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "The quick action could not be turned on.");
    EXPECT_NE(alerts[0].informativeText.find("uca.xml"), std::string::npos) << alerts[0].informativeText;
}

}  // namespace
