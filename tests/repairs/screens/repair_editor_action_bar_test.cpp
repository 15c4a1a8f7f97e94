/*
 * Drives the button bar of the repair editor with hand-made inputs and checks what its buttons
 * show and do. The bar takes its callbacks at construction and its state through update(), after
 * which the tests look the buttons up by object name and read or press them. Whether a button is
 * visible depends on the offer, on the read-only state and on whether a callback for it was given;
 * busy decides whether it can be pressed.
 */
#include "repairs/screens/editor/repair_editor_action_bar.h"

#include <gtest/gtest.h>

#include "ui/controls/app_buttons.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

namespace nurv::testing {
namespace {

// The first four flags go into update(); the last three are what the bar must then show.
// controlsEnabled is read just for buttons expected to be visible.
struct BarCase {
    const char* name;
    bool readOnly;
    bool busy;
    bool cancelOffered;
    bool returnOffered;
    bool cancelShown;
    bool returnShown;
    bool controlsEnabled;
};

TEST(RepairEditorActionBarButtons, CancelAndReturnToWorkFollowTheOfferAndTheState) {
    const BarCase cases[] = {
        {"open repair, cancel offered", false, false, true, false, true, false, true},
        {"open repair, nothing offered", false, false, false, false, false, false, true},
        {"return offered on an editable card stays hidden", false, false, false, true, false, false, true},
        {"finished read-only repair", true, false, false, true, false, true, true},
        {"busy disables what is shown", true, true, true, true, true, true, false},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        int cancelled = 0;
        int returned = 0;
        RepairEditorActionBar bar(
            RepairEditorActionBarCallbacks{[] {}, [] {}, [&] { ++cancelled; }, [&] { ++returned; }});
        // isVisible() is false for a child of an unshown widget, so without this the visible cases
        // would fail.
        bar.show();
        RepairEditorActionBarInputs in;
        in.status.readOnly = c.readOnly;
        in.busy = c.busy;
        in.cancelOffered = c.cancelOffered;
        in.returnToWorkOffered = c.returnOffered;
        bar.update(in);
        auto* cancel = bar.findChild<QPushButton*>(QStringLiteral("repair-card-cancel"));
        auto* back = bar.findChild<QPushButton*>(QStringLiteral("repair-card-return-to-work"));
        ASSERT_NE(cancel, nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(cancel->isVisible(), c.cancelShown);
        EXPECT_EQ(back->isVisible(), c.returnShown);
        if (c.cancelShown) {
            EXPECT_EQ(cancel->isEnabled(), c.controlsEnabled);
            // A disabled button swallows the click, so the busy case expects a count of 0 where an
            // enabled one gives 1.
            QTest::mouseClick(cancel, Qt::LeftButton);
            EXPECT_EQ(cancelled, c.controlsEnabled ? 1 : 0);
        }
        if (c.returnShown) {
            EXPECT_EQ(back->isEnabled(), c.controlsEnabled);
            QTest::mouseClick(back, Qt::LeftButton);
            EXPECT_EQ(returned, c.controlsEnabled ? 1 : 0);
        }
    }
}

// The save is the bar's one primary button, whether it can save yet or not:
// «Отмена» never takes the primary look nor the dialog's default.
TEST(RepairEditorActionBarButtons, OnlyTheSaveIsThePrimaryButton) {
    for (const bool canSave : {false, true}) {
        SCOPED_TRACE(canSave ? "can save" : "cannot save yet");
        QDialog dialog;
        // The dialog owns the bar and deletes it. It has to be a QDialog, since the default button
        // exists only there.
        auto* bar = new RepairEditorActionBar([] {}, [] {}, &dialog);
        RepairEditorActionBarInputs in;
        in.status.canSave = canSave;
        bar->update(in);
        dialog.show();
        auto* save = bar->findChild<QPushButton*>(QStringLiteral("repair-editor-save"));
        auto* close = bar->findChild<QPushButton*>(QStringLiteral("repair-editor-close"));
        ASSERT_TRUE(save && close);
        EXPECT_EQ(close->text(), QStringLiteral("Отмена"));
        EXPECT_EQ(save->styleSheet(), appButtonStyleSheet(AppButtonLook::filled));
        EXPECT_EQ(close->styleSheet(), appButtonStyleSheet(AppButtonLook::text));
        // An auto-default button becomes the dialog's default when it gains focus, so focus is put
        // on the close button before both properties are read.
        close->setFocus();
        QApplication::processEvents();
        EXPECT_FALSE(close->isDefault());
        EXPECT_FALSE(close->autoDefault());
    }
}

// The two-callback constructor gives no way to cancel or return. Both buttons still exist, as
// findChild() is dereferenced, but they stay hidden although read-only with a return offered would
// otherwise show one.
TEST(RepairEditorActionBarButtons, ABarWithoutTheCallbacksNeverOffersThem) {
    RepairEditorActionBar bar([] {}, [] {});
    bar.show();
    RepairEditorActionBarInputs in;
    in.status.readOnly = true;
    in.cancelOffered = true;
    in.returnToWorkOffered = true;
    bar.update(in);
    EXPECT_FALSE(bar.findChild<QPushButton*>(QStringLiteral("repair-card-cancel"))->isVisible());
    EXPECT_FALSE(bar.findChild<QPushButton*>(QStringLiteral("repair-card-return-to-work"))->isVisible());
}

}  // namespace
}  // namespace nurv::testing
