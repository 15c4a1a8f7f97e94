// The saved sale dialogs: the recovery dialog lists the stored intents and
// answers the operator's choice; the history lists each with its time,
// operation and checksum; screenshots light and dark.

#include "shop/screens/saved_sale_dialogs.h"
#include "support/async_test.h"
#include "ui/theme/app_colors.h"
#include "ui/ui_screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace nurv::testing {
namespace {

// A dialog is recognised by a named widget inside it, since findChild searches the descendants and
// not the dialog itself. Hidden dialogs are skipped, and null means none is up yet, so the tests
// can poll this until the dialog appears.
QDialog* dialogWith(const char* bodyName) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (dialog && dialog->isVisible() && dialog->findChild<QWidget*>(QString::fromUtf8(bodyName))) return dialog;
    }
    return nullptr;
}

QStringList labelsOf(QWidget* widget) {
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>()) texts << label->text();
    return texts;
}

// Pending events run first so that layout and styling are settled before the picture is taken.
void screenshot(QDialog* dialog, const QString& name) {
    spinPending();
    dialog->repaint();
    EXPECT_TRUE(saveScreenshot(*dialog, name));
}

// The second intent leaves its time and fingerprint unset, which stands for a record that has no
// such details to list.
std::vector<UnacknowledgedShopSale> twoIntents() {
    UnacknowledgedShopSale first;
    first.operationId = "5e5e5e5e-0000-4000-8000-0000000000a1";
    first.summary = "Фляга × 2, Звонок × 1 — 1300.00 ₽";
    first.fingerprint = "9f2c6d1e8a7b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5";
    // The last field is microseconds: 120000 shows as .120 in the history, while the recovery
    // dialog cuts the same time to 18:42.
    first.createdAt = Instant::fromLocalFields(CalendarFields{2026, 6, 14, 18, 42, 5, 120000});
    UnacknowledgedShopSale second;
    second.operationId = "5e5e5e5e-0000-4000-8000-0000000000a2";
    second.summary = "Предыдущая продажа магазина";
    return {first, second};
}

TEST(SavedSaleDialogs, TheRecoveryAnswersTheChoiceAndTheHistoryListsTheIntents) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QString mode = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        QWidget host;
        host.resize(900, 700);
        host.show();
        // The task waits for the operator, so it is started here and left running while the test
        // drives the window. It is declared after the host and therefore destroyed before it.
        StartedTask<std::optional<std::string>> answer(
            PreviousSaleAcknowledgementDialog::show(QPointer<QWidget>(&host), twoIntents()));
        ASSERT_TRUE(spinUntil([] { return dialogWith("shop-sale-recovery") != nullptr; }));
        QDialog* recovery = dialogWith("shop-sale-recovery");
        const QStringList texts = labelsOf(recovery);
        EXPECT_TRUE(texts.contains(QStringLiteral("2026-06-14 18:42")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Операция 5e5e5e5e-0000-4000-8000-0000000000a2")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Предыдущая продажа магазина")));
        screenshot(recovery, QStringLiteral("shop_sale_recovery") + mode);
        QTest::mouseClick(recovery->findChild<QPushButton*>(QStringLiteral("shop-sale-recovery-history")),
                          Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return answer.done(); }));
        // The button pressed decides the string handed back; the history button gives "history",
        // and the caller is left to open that list, as the test does next.
        EXPECT_EQ(answer.result(), std::optional<std::string>("history"));

        StartedTask<void> history(SavedSaleHistoryDialog::show(QPointer<QWidget>(&host), twoIntents()));
        ASSERT_TRUE(spinUntil([] { return dialogWith("shop-sale-history") != nullptr; }));
        QDialog* list = dialogWith("shop-sale-history");
        const QStringList lines = labelsOf(list);
        EXPECT_TRUE(lines.contains(QStringLiteral("Сохранено: 2026-06-14 18:42:05.120")));
        EXPECT_TRUE(lines.contains(
            QStringLiteral("Контрольная сумма: 9f2c6d1e8a7b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5")));
        // The filter matches by substring. Two intents are listed but one has a fingerprint, so
        // exactly one checksum line may appear.
        EXPECT_EQ(lines.filter(QStringLiteral("Контрольная сумма")).size(), 1);
        screenshot(list, QStringLiteral("shop_sale_history") + mode);
        QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("shop-sale-history-close")), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return history.done(); }));
    }
    // The mode belongs to the whole application, so it is put back to light for the tests that
    // follow.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing
