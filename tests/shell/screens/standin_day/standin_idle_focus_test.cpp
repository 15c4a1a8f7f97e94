// A field a person clicked into keeps the keyboard while the window stands
// idle against the stand-in: the health probe, the account refresh, the
// workspace round with its sync and the sections' own timers run for
// minutes of the clock, and what is typed after them reaches the field.

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

#include "standin_all_sections_fixture.h"
#include "support/focus_trace.h"

namespace nurv::testing {
namespace {

class StandinIdleFocusTest : public StandinAllSectionsTest {
protected:
    // The section's first visible field a person can type into.
    QLineEdit* firstField() const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr) return nullptr;
        QWidget* content = frame->findChild<QWidget*>(QStringLiteral("nurv3-content"));
        if (content == nullptr) return nullptr;
        for (QLineEdit* edit : content->findChildren<QLineEdit*>())
            if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly()) return edit;
        return nullptr;
    }
};

TEST_F(StandinIdleFocusTest, AFieldKeepsTheKeyboardThroughTheWindowsPeriodicRefreshes) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    for (const AppSection section : {AppSection::rental, AppSection::clients, AppSection::bookings}) {
        SCOPED_TRACE(enumText(section));
        ASSERT_TRUE(open(section));
        ASSERT_TRUE(settled());
        QPointer<QLineEdit> field = firstField();
        ASSERT_NE(field, nullptr);
        click(field);
        ASSERT_EQ(QApplication::focusWidget(), field.data());
        QTest::keyClicks(field, QStringLiteral("Pet"));
        FocusTrace trace(field);
        // Past every timer of the window: the health probe (10 s), the
        // point computers (20 s), the workspace round (45 s), the desk's
        // minute, the account refresh.
        const Instant start = clock.now();
        runWhileServed([&] { return clock.now() - start >= std::chrono::minutes(3); }, 2400);
        ASSERT_GE(clock.now() - start, std::chrono::minutes(3));
        ASSERT_TRUE(settled());
        ASSERT_FALSE(field.isNull());
        EXPECT_EQ(QApplication::focusWidget(), field.data()) << "took the keyboard: " << trace.taken();
        // No other widget had it, not even for a moment.
        EXPECT_EQ(trace.taken(), "");
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("rov"));
        EXPECT_EQ(field->text(), QStringLiteral("Petrov")) << "took the keyboard: " << trace.taken();
        field->clear();
    }
}

}  // namespace
}  // namespace nurv::testing
