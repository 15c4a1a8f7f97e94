/*
 * Exercises the shell's shortcut filter on a shown window, then the rules for what the search
 * palette offers. Keys are sent to a label or a text field inside the window that carries the
 * filter, and the filter asks two callbacks whether someone is signed in and to open the palette.
 * A counter in the fixture records each opening.
 */
#include "navigation/workspace/shell_shortcuts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

class ShellShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        search = new QLineEdit();
        search->setObjectName(QStringLiteral("clientSearch"));
        board = new QLabel(QStringLiteral("Дашборд"));
        board->setObjectName(QStringLiteral("homeBoard"));
        // A label takes no focus by default, and the test needs a focused widget that is not a
        // text field.
        board->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(search);
        layout->addWidget(board);
        // The callbacks read the fixture through this at each call, so changing signedIn later
        // takes effect at once.
        filter = new ShellShortcutFilter([this] { return signedIn; },
                                         [this] {
                                             // Counting first makes the returned value true on
                                             // every call.
                                             ++paletteOpens;
                                             return paletteOpens > 0;
                                         },
                                         window.get());
        window->installEventFilter(filter);
        window->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(window.get()));
    }

    // Owns the layout, both widgets and the filter through Qt parent links, so the raw pointers
    // below are valid only while it lives.
    std::unique_ptr<QWidget> window;
    QLineEdit* search = nullptr;
    QLabel* board = nullptr;
    ShellShortcutFilter* filter = nullptr;
    bool signedIn = true;
    int paletteOpens = 0;
};

TEST_F(ShellShortcutsTest, CtrlKOutsideATextFieldReachesThePaletteHost) {
    board->setFocus();
    QTest::keyClick(board, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(paletteOpens, 1);
    QTest::keyClick(board, Qt::Key_QuoteLeft);
    EXPECT_EQ(paletteOpens, 2);
    // Qt codes a letter key by its upper-case character, here Ё at 0x401, while the text carries
    // the lower-case one. sendEvent() delivers at once, so an event on the stack is fine.
    QKeyEvent yo(QEvent::KeyPress, 0x401, Qt::NoModifier, QStringLiteral("ё"));
    QApplication::sendEvent(board, &yo);
    EXPECT_EQ(paletteOpens, 3);
    signedIn = false;
    // Signed out, the same shortcut leaves the count at 3.
    QTest::keyClick(board, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(paletteOpens, 3);
}

TEST_F(ShellShortcutsTest, BackquoteInATextFieldTypes) {
    search->setFocus();
    ASSERT_TRUE(isTextFieldFocused());
    QTest::keyClick(search, Qt::Key_QuoteLeft, Qt::NoModifier);
    // The backquote key in the Russian layout.
    QKeyEvent yo(QEvent::KeyPress, 0x401, Qt::NoModifier, QStringLiteral("ё"));
    QApplication::sendEvent(search, &yo);
    QTest::keyClick(search, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(paletteOpens, 0);
    // Both characters were typed and Ctrl+K added nothing. Once read-only, the field no longer
    // counts as a text field.
    EXPECT_EQ(search->text(), QStringLiteral("`ё"));
    search->setReadOnly(true);
    EXPECT_FALSE(isTextFieldFocused());
}

TEST(ShellPaletteTest, SectionsTheFirstPaletteOffers) {
    // The order given is kept and repair is dropped. Users is left out here, beside
    // superAdminCenter, but stays in the next list, which lacks it.
    EXPECT_EQ(globalSearchPaletteSections(
                  {AppSection::repair, AppSection::users, AppSection::superAdminCenter, AppSection::clients}),
              (std::vector<AppSection>{AppSection::superAdminCenter, AppSection::clients}));
    EXPECT_EQ(globalSearchPaletteSections({AppSection::users, AppSection::export_}),
              (std::vector<AppSection>{AppSection::users, AppSection::export_}));
    // A true first argument or an empty section list is each enough to refuse the palette.
    EXPECT_FALSE(canOpenGlobalSearchPalette(true, {AppSection::home}));
    EXPECT_FALSE(canOpenGlobalSearchPalette(false, {}));
    EXPECT_TRUE(canOpenGlobalSearchPalette(false, {AppSection::home}));
}

}  // namespace
}  // namespace nurv
