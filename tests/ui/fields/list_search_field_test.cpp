/*
 * Checks when a search field passes typed text on: after 300 ms without another change, at once on
 * clearing or Enter, and not at all once the field is disabled or given another line edit. Time
 * comes from a fake clock that moves only when a test advances it, so no test really waits. The
 * callbacks append to two lists, and the tests compare those lists before and after each step of
 * the clock.
 */
#include "ui/fields/list_search_field.h"

#include "support/fake_clock.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nurv {
namespace {

using namespace std::chrono_literals;

// The clock is declared before the field that is handed it, so it is also destroyed after the
// field.
class ListSearchFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller = new QLineEdit;
        // submitHandler is read once, here. When it is false the field gets an empty callback,
        // which stands for having no submit handler.
        field = std::make_unique<ListSearchField>(
            controller, [this](const QString& t) { changes.push_back(t); },
            submitHandler ? ListSearchField::TextCallback([this](const QString& t) { submits.push_back(t); })
                          : ListSearchField::TextCallback{},
            clock);
        field->show();
    }

    bool submitHandler = false;
    testing::FakeClock clock;
    QLineEdit* controller = nullptr;
    std::unique_ptr<ListSearchField> field;
    std::vector<QString> changes;
    std::vector<QString> submits;
};

TEST_F(ListSearchFieldTest, TwoQuickLettersReportOnce300MsAfterTheLast) {
    QTest::keyClicks(controller, QStringLiteral("iv"));
    EXPECT_TRUE(changes.empty());
    // The clock stands still between the two letters, so 299 ms is the last moment of silence and
    // 1 ms more reaches exactly 300.
    clock.advance(299ms);
    EXPECT_TRUE(changes.empty());
    clock.advance(1ms);
    EXPECT_EQ(changes, std::vector<QString>{QStringLiteral("iv")});
    clock.advance(1s);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ListSearchFieldTest, ClearingReportsAtOnceAndDropsThePendingText) {
    QTest::keyClicks(controller, QStringLiteral("iv"));
    controller->clear();  // the screen clears it
    EXPECT_EQ(changes, std::vector<QString>{QString()});
    // If the pending "iv" had survived the clearing, it would arrive within this second as a
    // second report.
    clock.advance(1s);
    EXPECT_EQ(changes.size(), 1u);
    // Going from empty to three spaces still reports, again without moving the clock. Only the
    // count is checked, not the text passed.
    controller->setText(QStringLiteral("   "));  // blank counts as empty
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(ListSearchFieldTest, EnterReportsAPendingChangeAtOnce) {
    QTest::keyClicks(controller, QStringLiteral("Petr"));
    QTest::keyClick(controller, Qt::Key_Return);
    EXPECT_EQ(changes, std::vector<QString>{QStringLiteral("Petr")});
    // Enter must also cancel the wait it cut short, or the same text would be reported twice.
    clock.advance(1s);
    EXPECT_EQ(changes.size(), 1u);
    QTest::keyClick(controller, Qt::Key_Return);  // nothing pending, no submit handler
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ListSearchFieldTest, DisablingDropsThePendingChange) {
    QTest::keyClicks(controller, QStringLiteral("iv"));
    field->setEnabled(false);
    EXPECT_FALSE(field->changePending());
    clock.advance(1s);
    EXPECT_TRUE(changes.empty());
}

TEST_F(ListSearchFieldTest, ANewControllerDropsThePendingChangeAndIsListenedTo) {
    QTest::keyClicks(controller, QStringLiteral("iv"));
    auto* other = new QLineEdit;
    // The old line edit has to stay alive after the swap, because the test writes to it below to
    // prove that it is no longer listened to.
    field->setController(other);
    clock.advance(1s);
    EXPECT_TRUE(changes.empty());
    controller->setText(QStringLiteral("old"));
    clock.advance(1s);
    EXPECT_TRUE(changes.empty());
    other->setText(QStringLiteral("new"));
    clock.advance(300ms);
    EXPECT_EQ(changes, std::vector<QString>{QStringLiteral("new")});
}

class ListSearchFieldSubmitTest : public ListSearchFieldTest {
protected:
    void SetUp() override {
        // The flag must be set before the base SetUp runs, since that is where the field is built.
        submitHandler = true;
        ListSearchFieldTest::SetUp();
    }
};

TEST_F(ListSearchFieldSubmitTest, EnterGoesToTheSubmitHandlerWhenGiven) {
    QTest::keyClicks(controller, QStringLiteral("iv"));
    // Key_Enter is the keypad key, while the tests above press Key_Return. The text goes to
    // submits alone, and the pending change is dropped rather than reported later.
    QTest::keyClick(controller, Qt::Key_Enter);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(submits, std::vector<QString>{QStringLiteral("iv")});
    clock.advance(1s);
    EXPECT_TRUE(changes.empty());
}

}  // namespace
}  // namespace nurv
