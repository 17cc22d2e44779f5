/*
 * Exercises the kit's interface views hosted in real Qt windows: focus tracking of text fields, a
 * key-swallowing view, wrapped platform views, click tooltips, the document picker against the
 * desktop's file dialog, the round container, the promotion window and alternating list rows. Each
 * test builds a view, hosts it with show(), then drives it either through Qt events on the widgets
 * or through the view graph's mouseDown and mouseUp at frames looked up by accessibility
 * identifier. Changes reach the screen in passes, so tests poll with waitFor until
 * hasPendingPass() is false before checking. Several tests save their drawing under
 * CORVALE_BUILD_DIR as a picture to inspect.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QScreen>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CorvaleKit/interface/DocumentPicker.h"
#include "CorvaleKit/interface/KFocusViewModifier.h"
#include "CorvaleKit/interface/KViewModel.h"
#include "CorvaleKit/interface/KeyEventHandlingView.h"
#include "CorvaleKit/interface/LayoutModifiers.h"
#include "CorvaleKit/interface/TipsOnClickModifier.h"
#include "CorvaleKit/interface/TorvaneAppsWin.h"
#include "CorvaleKit/interface/ViewExt.h"
#include "CorvaleKit/interface/Wrap.h"
#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSImage.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/Qt/QtViewPeer.h"
#include "System/UI/NSHostingView.h"
#include "System/UI/PlatformTextField.h"
#include "System/UI/Qt/QtHosting.h"
#include "System/UI/Qt/QtHostingWidget.h"
#include "System/UI/Qt/QtSelectableText.h"
#include "System/UI/Views.h"
#include "tests/System/AppKit/Qt/ModalDialogs.h"
#include "tests/System/UI/Qt/HostingFixture.h"
#include "tests/support/KitTestApp.h"

namespace {

using namespace sys;

// Every window that show() opens gets these three masks together.
constexpr auto windowStyle = NSWindowStyleMask::titled | NSWindowStyleMask::closable | NSWindowStyleMask::resizable;

using Shown = corvale::test::ShownView;

// Each test's window and hosting view come from the fixture; the tests here add only how they are
// shown and how their line edits are found.
class InterfaceDesktopTest : public corvale::test::HostingWindowFixture {
protected:
    // The HostingFixture base is set up first, then the kit's test app is installed, then the
    // shared focus flag is lowered, so each test starts with the flag false whatever the test
    // before it left there.
    void SetUp() override {
        corvale::test::HostingFixture::SetUp();
        corvale::test::useKitTestApp();
        corvale::KViewModel::shared().isTextFieldFocused.set(false);
    }

    // Content defaults to 400 by 300 points; only the root view and the size vary between tests.
    Shown show(View root, NSSize content = {400, 300}) { return showHosted(std::move(root), content, windowStyle); }
    // Looks only at the hosting view's direct subviews and keeps a widget when the subview is a
    // PlatformTextField, its peer is a QtViewPeer and that peer's widget is a QLineEdit. The
    // result keeps the order subviews() returns, and the focus test takes index 0 and 1 in that
    // order.
    static std::vector<QLineEdit*> lineEdits(Shown& shown) {
        std::vector<QLineEdit*> edits;
        for (const auto& sub : shown.view->subviews()) {
            auto field = std::dynamic_pointer_cast<PlatformTextField>(sub);
            auto* peer = field ? dynamic_cast<QtViewPeer*>(field->peer()) : nullptr;
            if (auto* edit = peer ? qobject_cast<QLineEdit*>(peer->widget()) : nullptr) edits.push_back(edit);
        }
        return edits;
    }
};

// Two monitored fields and a button; pressing the button flips showFirst, so the next pass builds
// the rows without the first field, or with it again.
struct TwoFields {
    State<std::string> first{"a"};
    State<std::string> second{"b"};
    State<bool> showFirst{true};
    // The rows are rebuilt on every pass from showFirst, so the button's toggle removes the first
    // field's monitor from the tree rather than hiding it.
    View body() const {
        std::vector<View> rows;
        if (showFirst.get()) rows.push_back(corvale::focusMonitorX(TextField("First", first.binding()).frame(200, std::nullopt)));
        rows.push_back(corvale::focusMonitorX(TextField("Second", second.binding()).frame(200, std::nullopt)));
        rows.push_back(Button([this] { showFirst.set(!showFirst.get()); }, Text("toggle")).accessibilityIdentifier("toggle"));
        return VStack(rows);
    }
};

// The shared isTextFieldFocused flag is written by the focus monitors: true while a monitored
// field has focus, false when focus leaves every field or the focused field's monitor leaves the
// tree.
TEST_F(InterfaceDesktopTest, TheFocusFlagFollowsTheMonitoredFields) {
    auto& flag = corvale::KViewModel::shared().isTextFieldFocused;
    auto shown = show(TwoFields{});
    EXPECT_FALSE(flag.get()) << "showing writes nothing";
    auto edits = lineEdits(shown);
    ASSERT_EQ(edits.size(), 2u);
    // Both the click and the explicit setFocus are made before waiting, so the first field is in
    // focus when the flag is polled.
    QTest::mouseClick(edits[0], Qt::LeftButton);
    edits[0]->setFocus();
    ASSERT_TRUE(waitFor([&] { return flag.get(); }));
    // The focus moves to the second field: the last change delivered decides.
    edits[1]->setFocus();
    // Waiting for the pass, then processing events, then waiting for both a true flag and no pass,
    // lets the first field's focus-out and the second's focus-in both be delivered before the flag
    // is judged.
    ASSERT_TRUE(waitFor([&] { return !shown.view->hasPendingPass(); }));
    QApplication::processEvents();
    ASSERT_TRUE(waitFor([&] { return flag.get() && !shown.view->hasPendingPass(); }));
    // Focus out of every field.
    shown.widget->setFocus();
    ASSERT_TRUE(waitFor([&] { return !flag.get(); }));
    // A monitored field leaving the screen writes false.
    edits[1]->setFocus();
    ASSERT_TRUE(waitFor([&] { return flag.get(); }));
    // The toggle's frame is in graph coordinates; a press and release 2 points inside its origin
    // make a click delivered straight to the graph rather than through Qt.
    auto toggle = shown.view->graph().frame("toggle");
    ASSERT_TRUE(toggle);
    shown.view->graph().mouseDown({toggle->origin.x + 2, toggle->origin.y + 2});
    shown.view->graph().mouseUp({toggle->origin.x + 2, toggle->origin.y + 2});
    ASSERT_TRUE(waitFor([&] { return !flag.get(); }));
}

// The KeyEventHandlingView becomes first responder even though a text field comes first in the
// stack, and a key sent to it does not reach that field.
TEST_F(InterfaceDesktopTest, AKeyViewTakesTheFocusOnceInItsWindowAndSwallowsKeys) {
    State<std::string> typed{"x"};
    auto shown = show(VStack({TextField("Field", typed.binding()).frame(200, std::nullopt), View(corvale::KeyEventHandlingView{})}));
    // Polls until the window's first responder is the view's KeyView, so the key below is sent to
    // it and not to the field.
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<corvale::KeyEventHandlingView::KeyView*>(shown.window->firstResponder()); }));
    // The event is built by hand: key code and both character strings set to "a"; if the field got
    // it, typed would change from "x".
    NSEvent key;
    key.keyCode = NSEvent::KeyCode::a;
    key.characters = key.charactersIgnoringModifiers = "a";
    // The key goes to whatever is first responder; typed still being "x" afterwards is the proof
    // that the KeyView swallowed it.
    shown.window->firstResponder()->keyDown(key);
    EXPECT_EQ(typed.get(), "x");
}

// made counts how often Wrap's make closure runs, and updatedWith records the address of the
// NSView each update call received.
TEST_F(InterfaceDesktopTest, AWrappedViewIsMadeOnceAndUpdatedInPlace) {
    auto made = std::make_shared<int>(0);
    auto updatedWith = std::make_shared<std::vector<NSView*>>();
    // count is shown as Text, so each button press changes state and forces a pass that evaluates
    // the Wrap again.
    struct Host {
        std::shared_ptr<int> made;
        std::shared_ptr<std::vector<NSView*>> updatedWith;
        State<int> count{0};
        View body() const {
            // The shared pointers are copied into locals so the Wrap closures capture them by
            // value, not through the Host.
            auto m = made;
            auto u = updatedWith;
            return VStack({View(corvale::Wrap<NSView>([m] {
                                                          ++*m;
                                                          return std::make_shared<NSView>();
                                                      },
                                                      [u](NSView& view) { u->push_back(&view); }))
                               .frame(50, 20),
                           Text(std::to_string(count.get())),
                           Button([this] { count.set(count.get() + 1); }, Text("more")).accessibilityIdentifier("more")});
        }
    };
    auto shown = show(Host{made, updatedWith});
    auto more = shown.view->graph().frame("more");
    // Two presses, each followed by a wait for its pass, give the Wrap at least two updates after
    // the first one.
    for (int i = 0; i < 2; ++i) {
        shown.view->graph().mouseDown({more->origin.x + 2, more->origin.y + 2});
        shown.view->graph().mouseUp({more->origin.x + 2, more->origin.y + 2});
        ASSERT_TRUE(waitFor([&] { return !shown.view->hasPendingPass(); }));
    }
    // Make ran once for the whole test: the first pass created the NSView and later passes reused
    // it.
    EXPECT_EQ(*made, 1);
    // At least three updates (the first pass plus one per press), all with the same NSView address
    // as the first.
    ASSERT_GE(updatedWith->size(), 3u);
    for (auto* view : *updatedWith) EXPECT_EQ(view, updatedWith->front());
}

// Clicks the centre of the target in the hosting widget, then finds the popover as a visible
// top-level Qt::Popup widget that holds a visible QtSelectableText.
TEST_F(InterfaceDesktopTest, TheClickTooltipsTextIsSelectableInItsPopover) {
    const std::string details = "Drag across these words to select them, or copy the whole text with the button below.";
    auto shown = show(corvale::tooltipOnClick(View(Text("info")).accessibilityIdentifier("target"), details, 200, 6, true));
    auto target = *shown.view->graph().frame("target");
    QTest::mouseClick(shown.widget, Qt::LeftButton, {},
                      QPoint(static_cast<int>(target.origin.x + target.size.width / 2), static_cast<int>(target.origin.y + target.size.height / 2)));
    QWidget* popup = nullptr;
    QtSelectableText* text = nullptr;
    // The scan keeps the last popup and the last selectable text it meets, and repeats until a
    // text is found.
    ASSERT_TRUE(waitFor([&] {
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible() || (widget->windowFlags() & Qt::Popup) != Qt::Popup) continue;
            popup = widget;
            for (auto* child : widget->findChildren<QWidget*>()) {
                if (auto* leaf = dynamic_cast<QtSelectableText*>(child); leaf && leaf->isVisible()) text = leaf;
            }
        }
        return text != nullptr;
    }));
    EXPECT_EQ(text->text().toStdString(), details);
    // In the panel: 10 in from its edge, its lines wrapped within the width asked for.
    EXPECT_EQ(text->geometry().left(), 10);
    // The text's width stays within the 200 asked for, but above 150, and its height above 40
    // shows the long text wrapped onto several lines.
    EXPECT_LE(text->width(), 200);
    EXPECT_GT(text->width(), 150);
    EXPECT_GT(text->height(), 40);

    // A drag from the first line into the second selects across the break.
    auto drag = [text](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, text->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(text, &event);
    };
    // Press, move with the left button held, release: the move names NoButton as the button that
    // changed but LeftButton in the held set.
    drag(QEvent::MouseButtonPress, {40, 8}, Qt::LeftButton, Qt::LeftButton);
    drag(QEvent::MouseMove, {120, 30}, Qt::NoButton, Qt::LeftButton);
    drag(QEvent::MouseButtonRelease, {120, 30}, Qt::LeftButton, Qt::NoButton);
    const std::string selected = text->selectedText().toStdString();
    // Whatever was selected must be a part of the details text and longer than 20 characters.
    EXPECT_NE(details.find(selected), std::string::npos) << selected;
    EXPECT_GT(selected.size(), 20u) << selected;
    popup->grab().save(QString::fromStdString(std::string(CORVALE_BUILD_DIR) + "/tooltip-selection.png"));

    // The clipboard is cleared first so that its text afterwards can only have come from the
    // Ctrl+A, Ctrl+C pair sent to the text.
    QApplication::clipboard()->clear();
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), details);
}

// The picker in a window, the desktop's own file dialog answered as a person would: the item
// selected, then the dialog's accept button.
struct PickerHost {
    // Shared with the test, so picks and cancels made through the copy of the host that the graph
    // holds are seen by the test.
    std::shared_ptr<std::vector<std::string>> picked;
    std::shared_ptr<int> cancels;
    // The picker is bound to asking; the Choose button raises it, and the picker lowers it again
    // when the dialog ends.
    State<bool> asking{false};
    View body() const {
        auto record = picked;
        auto cancelled = cancels;
        // The picker is given the PNG type, a cancel callback that counts, and a pick callback
        // that records each chosen URL as a path.
        return VStack({View(corvale::DocumentPicker{asking.binding(),
                                                    {*UTType::type("public.png")},
                                                    [cancelled] { ++*cancelled; },
                                                    [record](const std::vector<URL>& urls) {
                                                        for (const auto& url : urls) record->push_back(url.path());
                                                    }}),
                       Button([this] { asking.set(true); }, Text("Choose…")).accessibilityIdentifier("ask")});
    }
};

// The three cases share one window: the real file dialog is answered from inside its own loop, and
// the test waits for the pick or the cancel before the next case.
TEST_F(InterfaceDesktopTest, ThePickerChoosesAFileOrAFolderInTheRealDialog) {
    desktop().useRealDialogs(true);
    // writeFile makes the PNG, and the folder is created beside it, so one directory listing shows
    // both items.
    const auto file = writeFile("Pictures/beach.png", "png");
    const auto folder = file.parent_path() / "Holidays";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* label;
        std::filesystem::path select;
        bool accept;
    };
    const Case cases[] = {
        {"a file", file, true},
        {"a folder", folder, true},
        {"cancelled", file, false},
    };
    auto picked = std::make_shared<std::vector<std::string>>();
    auto cancels = std::make_shared<int>(0);
    auto shown = show(PickerHost{picked, cancels});
    auto ask = *shown.view->graph().frame("ask");
    const QPoint askAt(static_cast<int>(ask.origin.x + ask.size.width / 2), static_cast<int>(ask.origin.y + ask.size.height / 2));
    // Each case starts from no picks and no cancels, so its checks see only its own round.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        picked->clear();
        *cancels = 0;
        bool acceptable = false;
        bool done = false;
        // Runs inside the dialog: points it at the files' folder, waits up to 5000 ms for the
        // listing to show the item, clicks it, finds the accept button, then clicks it or rejects
        // the dialog and sets done.
        auto act = [&](QFileDialog* files) {
            auto* box = files->findChild<QDialogButtonBox*>();
            auto* list = files->findChild<QListView*>("listView");
            // A failed ASSERT returns from this lambda only, so done stays false and the outer
            // wait fails as well.
            ASSERT_TRUE(box && list);
            files->setDirectory(QString::fromStdString(file.parent_path().string()));
            // The person clicks the item once the folder's listing shows it.
            const QString name = QString::fromStdString(c.select.filename().string());
            QModelIndex item;
            // Scans the rows under the list's root index on each poll, keeping the last row whose
            // text equals the item's file name.
            EXPECT_TRUE(QTest::qWaitFor([&] {
                auto* model = list->model();
                for (int row = 0; model && row < model->rowCount(list->rootIndex()); ++row) {
                    auto index = model->index(row, 0, list->rootIndex());
                    if (index.data().toString() == name) item = index;
                }
                return item.isValid();
            }, 5000));
            list->scrollTo(item);
            // The click lands at the centre of the item's visual rectangle in the viewport, as a
            // person's click would select it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
            QPushButton* choose = nullptr;
            // Of the box's buttons the last one with the accept role is kept; acceptable is false
            // if there is none or it is disabled.
            for (auto* button : box->buttons()) {
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) choose = qobject_cast<QPushButton*>(button);
            }
            acceptable = choose && choose->isEnabled();
            files->grab().save(QString::fromStdString(std::string(CORVALE_BUILD_DIR) + "/picker-" + c.label + ".png"));
            // A disabled button cannot end the dialog: cancel it so that the test goes on.
            if (c.accept && acceptable) choose->click();
            else files->reject();
            done = true;
        };
        // Once the dialog's own loop runs, as a person's clicks reach it.
        corvale::test::whenModalShown([&](QWidget& dialog) {
            // For a QFileDialog, act is posted with a zero timer on the dialog so it runs once the
            // dialog's own event loop is running; act is captured by reference and lives for the
            // case.
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) QTimer::singleShot(0, files, [&act, files] { act(files); });
        });
        // The Qt click at the centre of the ask button raises asking, which opens the dialog.
        QTest::mouseClick(shown.widget, Qt::LeftButton, {}, askAt);
        // The round ends only when act has run and the picker has reported either a pick or a
        // cancel.
        ASSERT_TRUE(waitFor([&] { return done && (!picked->empty() || *cancels > 0); }));
        // The flag lowered again and drawn before the next round.
        ASSERT_TRUE(waitFor([&] { return !shown.view->hasPendingPass(); }));
        // An accepted case must have had an enabled accept button and recorded exactly the
        // selected path, file or folder, and no cancel; a cancelled one records no path and
        // exactly one cancel.
        if (c.accept) {
            EXPECT_TRUE(acceptable) << "the accept button takes the selected item";
            EXPECT_EQ(*picked, std::vector<std::string>{c.select.string()});
            EXPECT_EQ(*cancels, 0);
        } else {
            EXPECT_TRUE(picked->empty());
            EXPECT_EQ(*cancels, 1);
        }
    }
}

// A target at the screen's left edge: the popover is shifted onto the screen, its text whole.
TEST_F(InterfaceDesktopTest, TheClickTooltipStaysOnTheScreenAtItsEdge) {
    // The popover's content is the text framed to 240 and padded by 10, made by the builder, so it
    // is wider than the one-letter target.
    const std::string details = "A longer explanation, wider than the small target it belongs to.";
    View target = corvale::tooltipOnClick(View(Text("i")).accessibilityIdentifier("target"), std::nullopt, "tips",
                                          [details](Binding<bool>) { return View(Text(details).frame(240, std::nullopt).padding(10)); });
    auto shown = show(HStack({target, Spacer()}).padding(EdgeInsets{0, 2, 0, 0}), {300, 120});
    // The window is moved to x 0, and the test waits until the content's left edge is within 2
    // pixels of the screen's edge, so a popover centred on the target would overhang the screen.
    shown.window->setFrameOrigin(NSPoint{0, 200});
    ASSERT_TRUE(waitFor([&] { return shown.widget->mapToGlobal(QPoint(0, 0)).x() <= 2; }));
    auto at = *shown.view->graph().frame("target");
    QTest::mouseClick(shown.widget, Qt::LeftButton, {},
                      QPoint(static_cast<int>(at.origin.x + at.size.width / 2), static_cast<int>(at.origin.y + at.size.height / 2)));
    QWidget* popup = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && (widget->windowFlags() & Qt::Popup) == Qt::Popup) popup = widget;
        }
        return popup != nullptr;
    }));
    // The popover must lie wholly inside the screen's available area, and its top must not be
    // above the target's bottom edge in global coordinates.
    const QRect screen = shown.widget->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(popup->geometry())) << "popup at " << popup->geometry().x() << ", " << popup->geometry().y();
    EXPECT_GE(popup->geometry().top(), shown.widget->mapToGlobal(QPoint(0, static_cast<int>(at.origin.y + at.size.height))).y())
        << "still below its target";
    popup->grab().save(QString::fromStdString(std::string(CORVALE_BUILD_DIR) + "/tooltip-at-the-edge.png"));
    // The popover is closed so it does not outlive the test.
    popup->close();
}

TEST_F(InterfaceDesktopTest, TheRoundContainerIsPaintedWithItsBorder) {
    // The container is rendered off screen into an 80 by 60 image at scale 1, without a window.
    QImage image = QtHosting::render(corvale::sysRoundContainer(Color::red().frame(60, 40), 10, true), CGSize{80, 60}, 1);
    // Inside: the content, red; the padding: the control background, white in light mode; the
    // clipped corner: nothing.
    EXPECT_EQ(QColor::fromRgba(image.pixel(40, 30)).name(QColor::HexArgb).toStdString(), "#ffff3b30");  // the platform's red
    // Colours are compared as ARGB hex strings, alpha first, so an opaque colour reads #ff
    // followed by its RGB.
    EXPECT_EQ(QColor::fromRgba(image.pixel(5, 30)).name(QColor::HexArgb).toStdString(), "#ffffffff");
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST_F(InterfaceDesktopTest, ThePromotionWindowDrawsItsCards) {
    // Opens the window for two apps and then expects it to be the application's only window.
    corvale::CorvaleAppViews::openMoreOfMyAppsWin({corvale::MyAppsId::lumeno, corvale::MyAppsId::marquin});
    auto windows = NSApplication::shared().windows();
    ASSERT_EQ(windows.size(), 1u);
    auto hosting = std::dynamic_pointer_cast<NSHostingView>(windows[0]->contentView());
    ASSERT_TRUE(hosting);
    // The snapshot is taken only after the hosting view has no pending pass, so it shows the
    // finished drawing.
    ASSERT_TRUE(waitFor([&] { return !hosting->hasPendingPass(); }));
    auto image = hosting->bitmapImage(1);
    ASSERT_TRUE(image);
    auto png = image->pngData();
    ASSERT_TRUE(png);
    // The PNG bytes from the snapshot are decoded by Qt so the pixels can be sampled.
    QImage drawn = QImage::fromData(reinterpret_cast<const uchar*>(png->bytes()), static_cast<int>(png->count()));
    drawn.save(QString::fromStdString(std::string(CORVALE_BUILD_DIR) + "/promotion-offscreen.png"));
    auto card = hosting->graph().frame("card-" + std::to_string(corvale::MyAppsId(corvale::MyAppsId::lumeno).rawValue()));
    ASSERT_TRUE(card);
    // The card's background, darker than the window's, at its padding.
    // Seen over white: the snapshot leaves the window's own background out.
    auto shown = [&](int x, int y) {
        QColor c = QColor::fromRgba(drawn.pixel(x, y));
        const double a = c.alphaF();
        return QColor::fromRgbF(c.redF() * a + (1 - a), c.greenF() * a + (1 - a), c.blueF() * a + (1 - a));
    };
    // Both samples are on the card's middle row: one at x 5 for the window, one 4 points inside
    // the card's left edge.
    const int middle = static_cast<int>(card->origin.y + card->size.height / 2);
    QColor window = shown(5, middle);
    QColor inCard = shown(static_cast<int>(card->origin.x + 4), middle);
    EXPECT_NEAR(inCard.lightnessF(), 0.8 * window.lightnessF(), 0.02) << "black at 0.2 over the window";
    // The icon is drawn at the card's top leading corner, inside its padding.
    QColor icon = shown(static_cast<int>(card->origin.x + 10 + 32), static_cast<int>(card->origin.y + 10 + 32));
    EXPECT_GT(icon.hsvSaturation(), 90) << "the product's icon";
}

// A list in a window under alternatesListBackground: row 1 on the alternate colour, row 0 on
// the list's own background, in both schemes.
TEST_F(InterfaceDesktopTest, AlternatingListRowsArePaintedInBothSchemes) {
    // Five rows are listed; only the first three are probed, which is enough to see the colours
    // alternate.
    std::vector<std::string> names{"Photos", "Documents", "Downloads", "Music", "Pictures"};
    View list = corvale::alternatesListBackground(VStack(
        {Text("Folders").font(Font::headline()),
         List(names, [](const std::string& name) { return name; },
              [](const std::string& name) { return Text(name).accessibilityIdentifier(name); })}));
    // The expected colours for rows 0 and 1 under each scheme; row 2 is expected to match row 0.
    const struct {
        const char* appearance;
        ColorScheme scheme;
        QColor row0, row1;
    } cases[] = {
        {"light", ColorScheme::light, QColor(0xFF, 0xFF, 0xFF), QColor(0xF4, 0xF5, 0xF5)},
        // White at 5 % over the dark content background (#1E1E1E).
        {"dark", ColorScheme::dark, QColor(0x1E, 0x1E, 0x1E), QColor(0x29, 0x29, 0x29)},
    };
    for (const auto& c : cases) {
        // The preferred scheme is set on the root, and the wait lasts until the hosting view
        // reports that scheme and has no pending pass.
        Shown shown = show(list.padding().preferredColorScheme(c.scheme), {300, 220});
        ASSERT_TRUE(waitFor([&] { return !shown.view->hasPendingPass() && shown.view->colorScheme() == c.scheme; }));
        auto image = shown.view->bitmapImage(1);
        ASSERT_TRUE(image);
        auto png = image->pngData();
        ASSERT_TRUE(png);
        QImage drawn = QImage::fromData(reinterpret_cast<const uchar*>(png->bytes()), static_cast<int>(png->count()));
        drawn.save(QString::fromStdString(std::string(CORVALE_BUILD_DIR) + "/alternating-list-" + c.appearance + ".png"));
        // Right of the names, in the middle of each row's height.
        auto probe = [&](const std::string& name) {
            auto frame = shown.view->graph().frame(name);
            EXPECT_TRUE(frame) << name;
            if (!frame) return QColor();
            return QColor::fromRgba(drawn.pixel(250, static_cast<int>(frame->origin.y + frame->size.height / 2)));
        };
        // Each of red, green and blue must be within 2 of the expected value; alpha is not
        // compared.
        auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
        };
        QColor row0 = probe("Photos"), row1 = probe("Documents"), row2 = probe("Downloads");
        EXPECT_TRUE(near(row0, c.row0)) << c.appearance << ": row 0 is " << row0.name().toStdString();
        EXPECT_TRUE(near(row1, c.row1)) << c.appearance << ": row 1 is " << row1.name().toStdString();
        EXPECT_TRUE(near(row2, c.row0)) << c.appearance << ": row 2 is " << row2.name().toStdString();
        // This case's window is closed before the next scheme opens its own.
        shown.window->close();
    }
}

}  // namespace
