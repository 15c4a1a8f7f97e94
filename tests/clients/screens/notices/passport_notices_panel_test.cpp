// The passport change notices dialog's content: the marking loop one notice
// after another, a refused notice kept with the message, "Прочитать все"
// only from two notices on and idle while marking, the loop stopped by
// closing, and the empty state.

#include "clients/screens/notices/passport_notices_panel.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui_screenshots.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "support/async_test.h"

#include <QCoroTimer>

namespace nurv {
namespace {

// The notices differ in the fields they have: the first is full, the second has no actor and no
// new text but an action, and the third has an empty client name. The panel thus has to list
// incomplete notices too.
std::vector<Json> threeNotices() {
    return {
        Json{{"id", "n-1"},
             {"client_name", "Петров Иван"},
             {"actor_name", "Мария"},
             {"previous_text", "4510 123456"},
             {"new_text", "4511 654321"},
             {"occurred_at", "2026-03-05T07:04:00Z"}},
        Json{{"id", "n-2"}, {"client_name", "Сидорова Анна"}, {"action", "cleared"}, {"previous_text", "4512 000111"}},
        Json{{"id", "n-3"},
             {"client_name", ""},
             {"actor_name", "Олег"},
             {"previous_text", "—"},
             {"new_text", "4513 777"}}};
}

// Answers each acknowledgement when the test says so.
struct ScriptedAcknowledge {
    // Every id asked for, in order, including refused ones and repeats.
    std::vector<std::string> asked;
    // Taken from the front, one for each question. Once they are used up the answer is yes, so a
    // test lists only as many as it needs.
    std::deque<bool> answers;
    // The function returned captures this, so the struct has to outlive the panel that calls it;
    // the test declares it first, and it is therefore destroyed last.
    PassportNoticeAcknowledge callback() {
        return [this](std::string id) -> QCoro::Task<bool> {
            asked.push_back(id);
            const bool answer = answers.empty() ? true : answers.front();
            if (!answers.empty()) answers.pop_front();
            co_return answer;
        };
    }
};

QPushButton* noticeButton(QWidget& panel, const QString& notice) {
    // The read buttons of all rows share one object name, so the row is found by its notice first
    // and the button within it. Null once the notice has left the list.
    QWidget* row = panel.findChild<QWidget*>(QStringLiteral("client-passport-notice-") + notice);
    return row == nullptr ? nullptr : row->findChild<QPushButton*>(QStringLiteral("client-passport-notice-read"));
}

// The answers yes, no, yes meet n-1, n-2 and n-3 in turn: the first and third leave the list, the
// second stays with the message, and the refusal does not keep n-3 from being asked.
TEST(PassportNoticesPanel, ReadAllKeepsARefusedNoticeAndTriesTheRest) {
    ScriptedAcknowledge acknowledge;
    acknowledge.answers = {true, false, true};
    PassportChangeNoticesPanel panel(threeNotices(), acknowledge.callback());
    panel.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&panel));
    testing::spinPending();
    auto* all = panel.findChild<QPushButton*>(QStringLiteral("client-passport-notices-read-all"));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("client-passport-notices-title"))->text(),
              QStringLiteral("Изменения паспортов · 3"));
    QTest::mouseClick(all, Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return acknowledge.asked.size() == 3U; })) << acknowledge.asked.size();
    testing::spinPending();
    EXPECT_EQ(acknowledge.asked, (std::vector<std::string>{"n-1", "n-2", "n-3"}));
    EXPECT_EQ(panel.listedCount(), 1U);
    EXPECT_NE(panel.findChild<QWidget*>(QStringLiteral("client-passport-notice-n-2")), nullptr);
    EXPECT_EQ(panel.errorText().value_or(""), "Не удалось отметить уведомление. Проверьте связь и повторите.");
    // One notice left: no "Прочитать все".
    EXPECT_EQ(panel.findChild<QPushButton*>(QStringLiteral("client-passport-notices-read-all")), nullptr);

    // The fourth question finds no scripted answer left and gets yes. The success has to take away
    // the earlier message as well as the last row.
    QTest::mouseClick(noticeButton(panel, QStringLiteral("n-2")), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return panel.listedCount() == 0U; }));
    testing::spinPending();
    EXPECT_FALSE(panel.errorText());
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("client-passport-notices-title"))->text(),
              QStringLiteral("Изменения паспортов"));
    EXPECT_NE(panel.findChild<QLabel*>(QStringLiteral("client-passport-notices-empty")), nullptr);
}

TEST(PassportNoticesPanel, ButtonsWaitWhileANoticeIsMarked) {
    // Held until the test restarts it with no delay.
    QTimer gate;
    gate.setSingleShot(true);
    // The timer must be running before the notice is clicked, because waiting for a timer that is
    // not active would not hold the coroutine. An hour is far longer than the test lasts.
    gate.start(std::chrono::hours(1));
    std::vector<std::string> asked;
    // The captures live in the function object, not in the suspended coroutine, so that object
    // must stay alive until the wait is over.
    PassportNoticeAcknowledge gated = [&asked, &gate](std::string id) -> QCoro::Task<bool> {
        asked.push_back(id);
        co_await qCoro(&gate).waitForTimeout();
        co_return true;
    };
    PassportChangeNoticesPanel panel(threeNotices(), gated);
    testing::spinPending();
    QTest::mouseClick(noticeButton(panel, QStringLiteral("n-1")), Qt::LeftButton);
    testing::spinPending();
    EXPECT_EQ(asked, std::vector<std::string>{"n-1"});
    EXPECT_FALSE(noticeButton(panel, QStringLiteral("n-1"))->isEnabled());
    // Only the row being marked and the button for all of them wait; the other rows can still be
    // clicked.
    EXPECT_TRUE(noticeButton(panel, QStringLiteral("n-2"))->isEnabled());
    EXPECT_FALSE(panel.findChild<QPushButton*>(QStringLiteral("client-passport-notices-read-all"))->isEnabled());
    // Restarts the timer with no delay, so it fires on a coming turn of the loop and lets the
    // marking finish with yes.
    gate.start(0);
    ASSERT_TRUE(testing::spinUntil([&] { return panel.listedCount() == 2U; }));
    testing::spinPending();
    EXPECT_TRUE(panel.findChild<QPushButton*>(QStringLiteral("client-passport-notices-read-all"))->isEnabled());
}

TEST(PassportNoticesPanel, ClosingStopsTheLoop) {
    std::vector<std::string> asked;
    QDialog dialog;
    PassportChangeNoticesPanel* panel = nullptr;
    PassportNoticeAcknowledge closeOnFirst = [&asked, &dialog](std::string id) -> QCoro::Task<bool> {
        asked.push_back(id);
        // The dialog is closed from inside the first question, before its answer is given.
        // Although that answer is yes, the loop has to notice the closing and leave n-2 and n-3
        // unasked.
        dialog.reject();
        co_return true;
    };
    auto* layout = new QVBoxLayout(&dialog);
    panel = new PassportChangeNoticesPanel(threeNotices(), closeOnFirst);
    layout->addWidget(panel);
    dialog.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
    // The test gives the dialog no title, so this one comes from the panel inside it.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Изменения паспортов · 3"));
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("client-passport-notices-read-all")),
                      Qt::LeftButton);
    // Gives a loop that had not stopped the chance to ask for the next notice before the list is
    // compared.
    testing::spinPending();
    EXPECT_EQ(asked, std::vector<std::string>{"n-1"});
}

TEST(PassportNoticesPanel, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        registerAppPalette(&window, dark);
        for (const bool empty : {false, true}) {
            QDialog dialog(&window);
            auto* layout = new QVBoxLayout(&dialog);
            layout->setContentsMargins(0, 0, 0, 0);
            // The dialog gets the theme's surface colour, against which the list's background is
            // measured below.
            dialog.setStyleSheet(QStringLiteral("QDialog { background: %1; }").arg(currentAppColors().surface.name()));
            layout->addWidget(new PassportChangeNoticesPanel(empty ? std::vector<Json>{} : threeNotices(),
                                                             [](std::string) -> QCoro::Task<bool> { co_return true; }));
            dialog.adjustSize();
            dialog.show();
            ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
            testing::spinPending();
            if (!empty) {
                // The list scrolls over the dialog's colour, not the window's.
                auto* scroll = dialog.findChild<QWidget*>(QStringLiteral("client-passport-notices-scroll"));
                ASSERT_NE(scroll, nullptr);
                // Drawn as a whole dialog, so the scroll area's corner, 3 pixels in from its right
                // and bottom edges, is mapped into the dialog's coordinates before the pixel is
                // read.
                const QImage drawn = dialog.grab().toImage();
                const QColor body =
                    drawn.pixelColor(scroll->mapTo(&dialog, QPoint(scroll->width() - 3, scroll->height() - 3)));
                EXPECT_LT(std::abs(body.lightness() - currentAppColors().surface.lightness()), 6)
                    << body.name().toStdString() << (dark ? " dark" : " light");
            }
            EXPECT_TRUE(
                testing::saveScreenshot(dialog, QStringLiteral("passport_notices_%1_%2")
                                                    .arg(empty ? QStringLiteral("empty") : QStringLiteral("list"),
                                                         dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
    }
    // Puts the application-wide theme back to light for whatever test runs next.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
