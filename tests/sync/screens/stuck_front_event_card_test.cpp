// The journal's card of a stuck front event: its lines by object name, the
// waiting line only when something waits, and a press that runs its way out
// once.

#include "sync/screens/stuck_front_event_card.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace nurv {
namespace {

// The waiting line alone varies between cards, so the tests can compare the others with fixed
// text.
StuckFrontNotice noticeOf(std::string held) {
    StuckFrontNotice notice;
    notice.title = "Отправку задерживает: закрытие проката";
    notice.held = std::move(held);
    notice.reason = "Сервер не подтверждает, что принимает показания пробега.";
    notice.advice = "Нажмите «Снять с отправки».";
    notice.action = "Снять с отправки";
    notice.way = StuckFrontWay::setAside;
    return notice;
}

QString textOf(const QWidget& card, const char* name) {
    const auto* label = card.findChild<QLabel*>(QString::fromLatin1(name));
    return label != nullptr ? label->text() : QStringLiteral("<none>");
}

TEST(StuckFrontEventCard, ShowsItsLinesAndRunsItsWayOutOnce) {
    int pressed = 0;
    // The callback holds a reference to pressed, which must therefore be declared before the card
    // and outlive it.
    StuckFrontEventCard card(noticeOf("За ней ждут отправки 1 действие."), [&pressed] { ++pressed; });
    EXPECT_EQ(card.objectName(), QStringLiteral("operations_journal_stuck"));
    EXPECT_EQ(textOf(card, "operations_journal_stuck_title"), QStringLiteral("Отправку задерживает: закрытие проката"));
    EXPECT_EQ(textOf(card, "operations_journal_stuck_held"), QStringLiteral("За ней ждут отправки 1 действие."));
    EXPECT_EQ(textOf(card, "operations_journal_stuck_reason"),
              QStringLiteral("Сервер не подтверждает, что принимает показания пробега."));
    EXPECT_EQ(textOf(card, "operations_journal_stuck_advice"), QStringLiteral("Нажмите «Снять с отправки»."));
    auto* action = card.findChild<QPushButton*>(QStringLiteral("operations_journal_stuck_action"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Снять с отправки"));
    QTest::mouseClick(action, Qt::LeftButton);
    // The first press leaves the button disabled, so this one must not reach the callback;
    // otherwise the event's way out would run twice.
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(action->isEnabled());

    StuckFrontEventCard alone(noticeOf(""), [] {});
    // With nothing waiting the label is not created at all, so the check looks for null and not
    // for blank text.
    EXPECT_EQ(alone.findChild<QLabel*>(QStringLiteral("operations_journal_stuck_held")), nullptr);
}

}  // namespace
}  // namespace nurv
