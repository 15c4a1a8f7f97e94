// "Незавершённые договоры": signed requests first, a tap continues, the row's
// cancel button (and a tap on a release-pending row) asks for the cancel,
// "Закрыть" answers nothing; the empty dialog; screenshots light and dark.

#include "rentals/screens/contracts/contract_requests_dialog.h"

#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

// The signed row stands last, so the dialog has to reorder the list to show it first. The "update"
// row has no time or amount, and only "pending" has its release outstanding.
std::vector<ContractRequestRow> sampleRows() {
    const Instant at = *Instant::parseIso8601("2026-03-01T10:30:00Z");
    return {
        {"new", "Клиент из сохранённой заявки", "rental_create", false, false, at, Money::fromKopecks(120000)},
        {"update", "Петров Пётр", "rental_update", false, false, std::nullopt, std::nullopt},
        {"pending", "Сидорова Ольга", "booking_activate", false, true, at, Money::fromKopecks(80000)},
        {"signed", "Иванова Анна Сергеевна", "rental_create", true, false, at, Money::fromKopecks(150000)},
    };
}

// Holds the choice that the dialog writes through a pointer. As a fixture member it outlives the
// dialogs, which are locals of the test bodies.
class ContractRequestsDialogTest : public ::testing::Test {
protected:
    // Runs even when a failed ASSERT leaves the test early, so the dark theme cannot leak into the
    // next test.
    void TearDown() override { setAppDarkMode(false); }
    std::unique_ptr<QDialog> open(std::vector<ContractRequestRow> rows) {
        // Cleared for each dialog, otherwise a choice left by the previous one could satisfy the
        // next check.
        choice.reset();
        auto dialog = buildContractRequestsDialog(rows, &choice, nullptr);
        dialog->show();
        return dialog;
    }
    std::optional<ContractRequestChoice> choice;
};

TEST_F(ContractRequestsDialogTest, SignedFirstThenTapsAndButtonsGiveTheirChoice) {
    auto dialog = open(sampleRows());
    QStringList order;
    for (QWidget* row : dialog->findChildren<QWidget*>()) {
        // Other widgets, such as the subtitle and the close button, share this name prefix. Only a
        // row also contains a cancel button, and the rest of its name after the prefix is the
        // intent id.
        if (row->objectName().startsWith(QStringLiteral("rental-contract-recovery-")) &&
            row->findChild<QToolButton*>(QStringLiteral("rental-contract-recovery-cancel")) != nullptr) {
            order << row->objectName().mid(QStringLiteral("rental-contract-recovery-").size());
        }
    }
    EXPECT_EQ(order, (QStringList{"signed", "new", "update", "pending"}));
    auto* update = dialog->findChild<QWidget*>(QStringLiteral("rental-contract-recovery-update"));
    // No time and no amount, so the subtitle is just the kind label.
    EXPECT_EQ(update->findChild<QLabel*>(QStringLiteral("rental-contract-recovery-subtitle"))->text(),
              QStringLiteral("Изменение условий проката"));

    QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("rental-contract-recovery-signed")), Qt::LeftButton);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->intentId, "signed");
    EXPECT_FALSE(choice->cancel);

    dialog = open(sampleRows());
    // The same tap on the row itself that continues a signed request asks for a cancel here,
    // because the only thing left to do is retry the release.
    QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("rental-contract-recovery-pending")), Qt::LeftButton);
    ASSERT_TRUE(choice);
    EXPECT_TRUE(choice->cancel);

    dialog = open(sampleRows());
    // Each row has a cancel button with the same object name, so the search has to start from the
    // row and not from the dialog.
    QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("rental-contract-recovery-new"))
                          ->findChild<QToolButton*>(QStringLiteral("rental-contract-recovery-cancel")),
                      Qt::LeftButton);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->intentId, "new");
    EXPECT_TRUE(choice->cancel);

    dialog = open(sampleRows());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("rental-contract-recovery-close")),
                      Qt::LeftButton);
    // The choice was reset when the dialog opened, so an empty value shows that closing wrote
    // nothing.
    EXPECT_FALSE(choice);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(ContractRequestsDialogTest, NoRequests) {
    // An empty list still opens a dialog, with a sentence in place of the rows.
    auto dialog = open({});
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("rental-contract-recovery-empty"))->text(),
              QStringLiteral("Незавершённых заявок нет."));
}

TEST_F(ContractRequestsDialogTest, TheCancelConfirmationAnswersTrueOnlyForItsCancelButton) {
    for (const bool cancel : {false, true}) {
        // Starts at the opposite of the expected answer, so the test passes only if the dialog
        // really writes the value for both buttons.
        bool confirmed = !cancel;
        auto dialog = buildContractRequestCancelDialog(sampleRows()[3], &confirmed, nullptr);
        dialog->show();
        QTest::mouseClick(dialog->findChild<QPushButton*>(cancel ? QStringLiteral("two-choice-true")
                                                                 : QStringLiteral("two-choice-false")),
                          Qt::LeftButton);
        EXPECT_EQ(confirmed, cancel);
    }
}

TEST_F(ContractRequestsDialogTest, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        // Built after the theme is switched, so its widgets are created under the theme being
        // pictured.
        auto dialog = open(sampleRows());
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog.get()));
        EXPECT_TRUE(testing::saveScreenshot(
            *dialog, dark ? QStringLiteral("contract_requests_dark") : QStringLiteral("contract_requests_light")));
    }
}

}  // namespace
}  // namespace nurv
