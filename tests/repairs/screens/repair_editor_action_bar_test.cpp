#include "repairs/screens/editor/repair_editor_action_bar.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

namespace nurv::testing {
namespace {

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
