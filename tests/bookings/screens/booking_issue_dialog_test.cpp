// The issue dialog's promo code field: the client's own code fills the
// empty field once the lookup answers, a code typed meanwhile stays, and a
// failed lookup changes nothing.

#include "bookings/screens/booking_issue_dialog.h"
#include "core/base/errors.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoroSignal>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace nurv {
namespace {

// Answers with the code once the gate is triggered; raises for an empty code.
QCoro::Task<std::string> answerAfterGate(QPointer<QAction> gate, std::string code) {
    // Waits for one trigger of the action, which lets a test choose when the lookup answers. A
    // gate already destroyed at this point is skipped and the answer comes at once.
    if (gate) co_await qCoro(gate.data(), &QAction::triggered);
    if (code.empty()) throw StateError("offline");
    co_return code;
}

// Both parameters are taken by value because the coroutine outlives the call that starts it. The
// shared pointer keeps the result alive until the dialog closes, which is when it is written.
QCoro::Task<void> runIssueDialog(BookingIssueDialogView v, std::shared_ptr<std::optional<BookingIssueChoice>> out) {
    *out = co_await showBookingIssueDialog(QPointer<QWidget>(), std::move(v));
}

class BookingIssueDialogTest : public ::testing::Test {
protected:
    // A failed assertion leaves a test with its dialog still open. Rejecting it lets the waiting
    // coroutine finish, and settling afterwards runs what that queued, while gate_ still exists.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        settle();
    }
    static void settle() {
        // Handling one event can queue another, such as a resumed coroutine or a repaint, so a
        // single pass may not be enough.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }
    // An empty answer stands for a failed lookup. The view is bound to the gate that exists now,
    // so a gate replaced later has no effect on it.
    BookingIssueDialogView view(std::string answer) {
        BookingIssueDialogView v;
        v.inputs.booking.tariff_type = "hourly";
        v.inputs.booking.hours = 1;
        InventoryItemRecord item;
        item.id = 1;
        item.name = "Stels";
        item.category = "Городской";
        v.inputs.items = {item};
        ClientRecord client;
        client.id = 4;
        client.local_client_id = "a0000000-0000-4000-8000-000000000002";
        v.inputs.client = client;
        v.nextMode = false;
        v.promotionsEnabled = true;
        QPointer<QAction> gate(gate_.get());
        v.fetchClientPromoCode = [gate, answer](std::string) { return answerAfterGate(gate, answer); };
        return v;
    }
    static BookingIssueDialog* shownDialog() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<BookingIssueDialog*>(top); d != nullptr && d->isVisible()) return d;
        return nullptr;
    }
    std::unique_ptr<QAction> gate_ = std::make_unique<QAction>();
};

TEST_F(BookingIssueDialogTest, TheClientsCodeFillsOnlyAnEmptyField) {
    struct Case {
        const char* answer;
        const char* typed;
        const char* field;
        const char* chosen;
    };
    const Case cases[] = {
        {"SPRING", "", "SPRING", "SPRING"},
        {"SPRING", " mine ", " mine ", "MINE"},
        {"", "", "", ""},  // the lookup fails
    };
    for (const Case& c : cases) {
        auto result = std::make_shared<std::optional<BookingIssueChoice>>();
        // The task is dropped on purpose: a QCoro task starts at once and runs on without its
        // handle, and the choice arrives through result. Awaiting it here would block the clicks
        // below.
        static_cast<void>(runIssueDialog(view(c.answer), result));
        settle();
        BookingIssueDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("booking-issue-promo"));
        ASSERT_NE(field, nullptr);
        // Typing has to come before the trigger, as the case is a code entered while the lookup is
        // still open. The field keeps " mine " as typed, and the confirmed choice is trimmed and
        // upper-cased to "MINE".
        if (*c.typed != '\0') QTest::keyClicks(field, QString::fromUtf8(c.typed));
        gate_->trigger();
        settle();
        EXPECT_EQ(field->text(), QString::fromUtf8(c.field)) << c.answer << "/" << c.typed;
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("booking-issue-confirm")), Qt::LeftButton);
        settle();
        ASSERT_TRUE(*result);
        EXPECT_EQ((*result)->promoCode, c.chosen);
        // Each round needs a fresh gate before the next view() captures it.
        gate_ = std::make_unique<QAction>();
    }
}

// A booking of many bikes scrolls its rows in one column: the dialog stays
// within its height and «Выдать» stays in sight under them (it grew past
// the screen with the rows, the buttons below its edge).
TEST_F(BookingIssueDialogTest, ManyBookedBikesScrollAndTheButtonsStayInSight) {
    // view() already holds bike 1, so the loop from 2 makes 40 rows in all.
    BookingIssueDialogView v = view("SPRING");
    for (int id = 2; id <= 40; ++id) {
        InventoryItemRecord item;
        item.id = id;
        item.name = "Stels " + std::to_string(id);
        item.category = "Городской";
        v.inputs.items.push_back(item);
    }
    BookingIssueDialog dialog(std::move(v));
    dialog.show();
    settle();
    EXPECT_LE(dialog.height(), 640);
    auto* confirm = dialog.findChild<QPushButton*>(QStringLiteral("booking-issue-confirm"));
    ASSERT_NE(confirm, nullptr);
    // The button's position is relative to its own parent, so it is mapped into the dialog before
    // the two rectangles are compared.
    const QRect shown(confirm->mapTo(&dialog, QPoint(0, 0)), confirm->size());
    EXPECT_TRUE(dialog.rect().contains(shown)) << shown.y() << ".." << shown.bottom() << " of " << dialog.height();
    auto* scroll = dialog.findChild<QScrollArea*>(QStringLiteral("booking-issue-scroll"));
    ASSERT_NE(scroll, nullptr) << "one scrolling column";
    // A maximum above 0 means the content is taller than the visible part, so there is something
    // to scroll.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    auto* last = dialog.findChild<QCheckBox*>(QStringLiteral("booking-issue-item-40"));
    ASSERT_NE(last, nullptr);
    // The last row must sit inside the scrolled widget; a row placed beside the scroll area would
    // be found by name too.
    EXPECT_TRUE(scroll->widget() != nullptr && scroll->widget()->isAncestorOf(last)) << "the rows scroll";
}

}  // namespace
}  // namespace nurv
