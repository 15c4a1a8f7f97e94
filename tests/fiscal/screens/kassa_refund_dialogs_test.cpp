// The register refund's two questions: "Вернуть оплату клиенту?" named by
// the subject kind and "Чек возврата не пробит" with its super-administrator
// button, each pressed to its answer and drawn light and dark.

#include "fiscal/receipts/kassa_subject_refund.h"
#include "fiscal/screens/kassa_question_dialogs.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "ui_screenshots.h"

namespace nurv::testing {
namespace {

std::vector<KassaSubjectPayments> cardAndCash() {
    KassaSubjectPayments card;
    card.method = "card";
    card.refundableKopecks = 150000;
    KassaSubjectPayments cash;
    cash.method = "cash";
    cash.refundableKopecks = 20050;
    return {card, cash};
}

// The shown question of that key (a closed one waits for its deletion).
QDialog* openQuestion(QWidget& window, const char* key) {
    for (QDialog* dialog : window.findChildren<QDialog*>(QString::fromUtf8(key)))
        if (dialog->isVisible()) return dialog;
    return nullptr;
}

QCoro::Task<void> askRefundOf(QWidget* window) {
    std::string text = kassaSubjectRefundQuestion("за ремонт", cardAndCash());
    co_await askKassaSubjectRefund(window, "repair", std::move(text));
}

QCoro::Task<void> askUnprintedOf(QWidget* window, KassaOperation unprinted) {
    // A named list: brace lists inside co_await are miscompiled by GCC.
    const std::vector<KassaOperation> refunds{unprinted};
    std::string text = kassaUnprintedRefundText(refunds, true);
    co_await askKassaUnprintedRefund(window, std::move(text), true);
}

TEST(KassaRefundDialogs, TheRefundQuestionIsNamedByTheSubjectAndAnswersTheButton) {
    QWidget window;
    window.resize(900, 600);
    window.show();
    const std::string text = kassaSubjectRefundQuestion("за ремонт", cardAndCash());
    struct Case {
        const char* button;
        bool answer;
    };
    for (const Case c : {Case{"kassa-repair-refund-go", true}, Case{"kassa-repair-refund-later", false}}) {
        StartedTask<bool> asked(askKassaSubjectRefund(&window, "repair", text));
        ASSERT_TRUE(spinUntil([&] { return openQuestion(window, "kassa-repair-refund-dialog") != nullptr; }));
        QDialog* dialog = openQuestion(window, "kassa-repair-refund-dialog");
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Вернуть оплату клиенту?"));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("kassa-repair-refund-dialog-text"))->text().toStdString(),
                  "Через кассу за ремонт получено: картой 1\u00a0500\u00a0₽, "
                  "наличными "
                  "200,50\u00a0₽. "
                  "Картой "
                  "— "
                  "деньги "
                  "вернутся на карту через терминал, клиент прикладывает карту. Наличными — выдайте деньги, касса "
                  "пробьёт чек возврата.");
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromUtf8(c.button)), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return asked.done(); }));
        EXPECT_EQ(asked.result(), c.answer) << c.button;
        spinPending();
    }
}

TEST(KassaRefundDialogs, OnlyASuperAdministratorMayCloseAnUnprintedRefundWithoutAReceipt) {
    QWidget window;
    window.resize(900, 600);
    window.show();
    struct Case {
        bool mayDismiss;
        const char* button;
        KassaReprintChoice answer;
    };
    const std::vector<Case> cases = {
        {true, "kassa-unprinted-refund-dismiss", KassaReprintChoice::dismiss},
        {true, "kassa-unprinted-refund-print", KassaReprintChoice::print},
        {false, "kassa-unprinted-refund-later", KassaReprintChoice::later},
    };
    for (const Case& c : cases) {
        StartedTask<KassaReprintChoice> asked(
            askKassaUnprintedRefund(&window, "Клиенту вернули 300 ₽", c.mayDismiss));
        ASSERT_TRUE(spinUntil([&] { return openQuestion(window, "kassa-unprinted-refund-dialog") != nullptr; }));
        QDialog* dialog = openQuestion(window, "kassa-unprinted-refund-dialog");
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Чек возврата не пробит"));
        EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("kassa-unprinted-refund-dismiss")) != nullptr,
                  c.mayDismiss);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromUtf8(c.button)), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return asked.done(); }));
        EXPECT_EQ(asked.result(), c.answer) << c.button;
        spinPending();
    }
}

TEST(KassaRefundDialogs, ScreenshotsLightAndDark) {
    KassaOperation unprinted;
    unprinted.amountKopecks = 150000;
    unprinted.receiptStatus = "Unknown";
    struct Shot {
        const char* key;
        const char* close;
        const char* name;
        std::function<QCoro::Task<void>(QWidget*)> open;
    };
    const std::vector<Shot> shots = {
        {"kassa-repair-refund-dialog", "kassa-repair-refund-later", "kassa_repair_refund",
         [](QWidget* window) { return askRefundOf(window); }},
        {"kassa-unprinted-refund-dialog", "kassa-unprinted-refund-later", "kassa_unprinted_refund",
         [unprinted](QWidget* window) { return askUnprintedOf(window, unprinted); }},
    };
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        registerAppPalette(&window, dark);
        window.resize(900, 600);
        window.show();
        for (const Shot& shot : shots) {
            SCOPED_TRACE(shot.name);
            StartedTask<void> asked(shot.open(&window));
            ASSERT_TRUE(spinUntil([&] { return openQuestion(window, shot.key) != nullptr; }));
            QDialog* dialog = openQuestion(window, shot.key);
            dialog->adjustSize();
            ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog));
            dialog->repaint();
            EXPECT_TRUE(saveScreenshot(
                *dialog, QString::fromUtf8(shot.name) + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromUtf8(shot.close)), Qt::LeftButton);
            ASSERT_TRUE(spinUntil([&] { return asked.done(); }));
            spinPending();
        }
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing
