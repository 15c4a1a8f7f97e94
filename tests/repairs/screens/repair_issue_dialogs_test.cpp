#include "repairs/screens/issue/repair_debt_dialog.h"
#include "repairs/screens/issue/repair_issue_recovery_dialogs.h"
#include "support/async_test.h"
#include "support/legibility_check.h"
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

// The shown dialog whose body carries that object name.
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

template <typename T>
QCoro::Task<void> discardValue(QCoro::Task<T> task) {
    co_await std::move(task);
}

// The dialog takes its colours when it is built, so each mode opens its own.
void screenshot(QDialog* dialog, const QString& name) {
    spinPending();
    dialog->repaint();
    EXPECT_TRUE(saveScreenshot(*dialog, name));
}

std::vector<RepairIssueIntentRecord> twoIntents() {
    RepairIssueIntentRecord first;
    first.operationId = "5a000000-0000-4000-8000-0000000000a1";
    first.repairId = "0d000000-0000-4000-8000-000000000004";
    first.expectedRevision = 3;
    first.summary = "Иван Петров — Stels Navigator 500 — 2450.00 ₽";
    first.fingerprint = "9f2c6d1e8a7b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5";
    first.savedAt = Instant::fromLocalFields(CalendarFields{2026, 6, 14, 18, 42, 5, 0});
    first.repairTitle = "Ремонт: Замена цепи";
    RepairIssueIntentRecord second;
    second.operationId = "5a000000-0000-4000-8000-0000000000a2";
    second.repairId = "0d000000-0000-4000-8000-000000000004";
    second.summary = "Предыдущая выдача ремонта";
    return {first, second};
}

TEST(RepairIssueDialogs, TheRecoveryAnswersTheOperatorsChoiceAndTheHistoryListsTheIntents) {
    QWidget host;
    host.resize(900, 700);
    host.show();
    StartedTask<SavedOperationAnswer> answer(showRepairIssueRecoveryDialog(QPointer<QWidget>(&host), twoIntents()));
    ASSERT_TRUE(spinUntil([] { return dialogWith("repair-issue-recovery") != nullptr; }));
    QDialog* recovery = dialogWith("repair-issue-recovery");
    const QStringList texts = labelsOf(recovery);
    // Each entry names its operation by its kind and moment and its repair by
    // its work, never their identifiers.
    EXPECT_TRUE(texts.contains(QStringLiteral("Операция: закрытие ремонта, сохранена 14.06.2026 18:42")))
        << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Операция: закрытие ремонта")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Ремонт: Замена цепи")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Ремонт")));
    EXPECT_EQ(texts.filter(QStringLiteral("-4000-8000-")).size(), 0) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Иван Петров — Stels Navigator 500 — 2450.00 ₽")));
    // The title is the words after a drawn verified badge; each entry's wrench is drawn, no font sign.
    EXPECT_TRUE(texts.contains(QStringLiteral("Выдача ремонта уже сохранена")));
    EXPECT_EQ(testing::iconFindingWidgets(*recovery), std::vector<QString>{});
    screenshot(recovery, QStringLiteral("repair_issue_recovery_light"));
    QTest::mouseClick(recovery->findChild<QPushButton*>(QStringLiteral("repair-issue-recovery-acknowledge")),
                      Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return answer.done(); }));
    EXPECT_EQ(answer.result(), SavedOperationAnswer::acknowledge);

    StartedTask<void> history(showRepairIssueHistoryDialog(QPointer<QWidget>(&host), twoIntents()));
    ASSERT_TRUE(spinUntil([] { return dialogWith("repair-issue-history") != nullptr; }));
    QDialog* list = dialogWith("repair-issue-history");
    const QStringList lines = labelsOf(list);
    EXPECT_TRUE(lines.contains(QStringLiteral("Ревизия: 3")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Операция: закрытие ремонта, сохранена 14.06.2026 18:42")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Ремонт: Замена цепи")));
    EXPECT_EQ(lines.filter(QStringLiteral("Контрольная сумма: ")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("сохранена ")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("-4000-8000-")).size(), 0) << lines.join("|").toStdString();
    screenshot(list, QStringLiteral("repair_issue_history_light"));
    QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("repair-issue-history-close")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return history.done(); }));
}

TEST(RepairIssueDialogs, TheDebtAtIssueShowsTheTotalAndNeverANegativeRepairAmount) {
    QWidget host;
    host.resize(900, 700);
    host.show();
    RepairRecord repair;
    repair.price = Money::fromKopecks(245000);
    repair.paid_amount = Money::fromKopecks(45000);
    ClientRecord client;
    client.last_name = "Петров";
    client.first_name = "Иван";
    client.debt_balance = Money::fromRoubles(1200);
    StartedTask<bool> answer(showRepairDebtAtIssueDialog(QPointer<QWidget>(&host), repair, client, "Наличные"));
    ASSERT_TRUE(spinUntil([] { return dialogWith("repair-debt-at-issue") != nullptr; }));
    QDialog* dialog = dialogWith("repair-debt-at-issue");
    const QStringList texts = labelsOf(dialog);
    EXPECT_TRUE(texts.contains(QStringLiteral("Итого к оплате: 3\u00a0200\u00a0₽")))
        << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Способ оплаты: Наличные")));
    screenshot(dialog, QStringLiteral("repair_debt_at_issue_light"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("repair-debt-at-issue-confirm")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return answer.done(); }));
    EXPECT_TRUE(answer.result());

    repair.paid_amount = Money::fromKopecks(300000);
    EXPECT_EQ(repairOutstandingAmount(repair), Money());
}

TEST(RepairIssueDialogs, DarkModeScreenshots) {
    setAppDarkMode(true);
    QWidget host;
    host.resize(900, 700);
    host.show();
    RepairRecord repair;
    repair.price = Money::fromKopecks(245000);
    ClientRecord client;
    client.last_name = "Петров";
    client.first_name = "Иван";
    client.debt_balance = Money::fromRoubles(1200);
    const struct {
        const char* body;
        const char* close;
        std::function<QCoro::Task<void>()> open;
    } dialogs[] = {
        {"repair-issue-recovery", "repair-issue-recovery-acknowledge",
         [&]() -> QCoro::Task<void> {
             return discardValue(showRepairIssueRecoveryDialog(QPointer<QWidget>(&host), twoIntents()));
         }},
        {"repair-issue-history", "repair-issue-history-close",
         [&] { return showRepairIssueHistoryDialog(QPointer<QWidget>(&host), twoIntents()); }},
        {"repair-debt-at-issue", "repair-debt-at-issue-cancel",
         [&]() -> QCoro::Task<void> {
             return discardValue(showRepairDebtAtIssueDialog(QPointer<QWidget>(&host), repair, client, "Карта"));
         }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.body);
        StartedTask<void> shown(d.open());
        ASSERT_TRUE(spinUntil([&] { return dialogWith(d.body) != nullptr; }));
        QDialog* dialog = dialogWith(d.body);
        QString name = QString::fromUtf8(d.body).replace(QLatin1Char('-'), QLatin1Char('_'));
        screenshot(dialog, name + QStringLiteral("_dark"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromUtf8(d.close)), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return shown.done(); }));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing
