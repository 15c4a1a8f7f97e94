// "Удалить безвозвратно?" driven through its inputs: the reason's error, the
// confirm following the reason and the typed word, the figures shown only
// when they are not zero, and the screenshot of a full preview.

#include "rentals/changes/screens/deletion/operational_deletion_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

#include "change_dialog_shots.h"
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Builds one preview by passing literal JSON through the real reader, then drives the dialog made
// from it with no server involved. The tests reach widgets by object name and set their text or
// type into them, then read back the confirm button, the error line, the labels and the dialog's
// result. Some tests leave the dialog unshown and ask only about hidden flags; those on geometry
// show it and wait for exposure first. The status test calls the wording function directly, and
// the last test fills in a dialog for the screenshot helper.
OperationalDeletionPreview fullPreview() {
    // The cash figures agree with each other: 5000 before, -1200 delta, 3800 after, and the income
    // to delete is the same 1200. The shortfall of 0.004 is present but under half a kopeck, so it
    // tests that such an amount is not shown as a shortage.
    Json answer = Json::object(
        {{"preview_token", "pv"},
         {"kind", "rental"},
         {"record_id", "r-1"},
         {"revision", 5},
         {"cash_operations_count", 2},
         {"cash_income_amount", 1200},
         {"payment_rows_count", 1},
         {"payroll_amount", 150},
         {"bonus_reversal_amount", 40},
         {"lifecycle", Json::object({{"classification", "first_life_open"}, {"status", "active"}})},
         {"deposit", Json::object({{"status", "held"}, {"amount", 3000}})},
         {"drawer",
          Json::object(
              {{"before_amount", 5000}, {"delta_amount", -1200}, {"after_amount", 3800}, {"shortfall_amount", 0.004}})},
         {"stock_restore_lines", Json::array({Json::object({{"part_id", "p-7"}, {"qty", 2}})})},
         {"warnings", Json::array({"Смена уже сдана"})}});
    return readOperationalDeletionPreview(answer);
}

// Matches the whole label text, so a figure whose wording differs by one character counts as
// absent. It asks isHidden() and not isVisible(), because children of a dialog that was never
// shown are all invisible, while isHidden() tells whether this label itself was hidden.
bool shows(QWidget& dialog, const QString& label) {
    for (QLabel* found : dialog.findChildren<QLabel*>())
        if (found->text() == label && !found->isHidden()) return true;
    return false;
}

TEST(OperationalDeletionDialogTest, TheConfirmFollowsTheReasonAndTheWord) {
    OperationalDeletionDialog dialog(QStringLiteral("Иван · Stels"), fullPreview());
    auto* reason = changeDialogPart<QPlainTextEdit>(dialog, "operational-deletion-reason");
    auto* word = changeDialogPart<QLineEdit>(dialog, "operational-deletion-word");
    auto* confirm = changeDialogPart<QPushButton>(dialog, "operational-deletion-confirm");
    auto* error = changeDialogPart<QLabel>(dialog, "operational-deletion-reason-error");
    // Stops the test if a named part was not found, since the pointers are dereferenced from here
    // on.
    ASSERT_TRUE(reason && word && confirm && error);
    // An untouched dialog refuses to confirm but does not yet complain: the reason is empty, and
    // still no error is shown.
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_TRUE(error->isHidden());
    // Four characters of which two are letters. With the right word typed next, the reason is the
    // one thing that keeps the confirm disabled.
    reason->setPlainText(QStringLiteral("ок  "));
    word->setText(QStringLiteral("УДАЛИТЬ"));
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(), QStringLiteral("Кратко укажите причину"));
    reason->setPlainText(QStringLiteral("  Тестовая запись "));
    EXPECT_TRUE(error->isHidden());
    EXPECT_TRUE(confirm->isEnabled());
    // The word is compared with its case: lower letters disable the confirm again although the
    // reason is still good.
    word->setText(QStringLiteral("удалить"));
    EXPECT_FALSE(confirm->isEnabled());
    // Spaces around the word are tolerated. This value stays in the field until the click below,
    // which would do nothing on a disabled button.
    word->setText(QStringLiteral(" УДАЛИТЬ "));
    // Text set in one go is cut as well: 1200 characters go in and 1000 remain.
    reason->setPlainText(QString(1200, QLatin1Char('a')));
    EXPECT_EQ(reason->toPlainText().size(), 1000);
    reason->setPlainText(QStringLiteral("  Тестовая запись "));
    confirm->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The caller gets the reason without its outer spaces, as UTF-8 text; value_or keeps a missing
    // confirmation a plain mismatch.
    EXPECT_EQ(dialog.confirmation().value_or(""), "Тестовая запись");
}

TEST(OperationalDeletionDialogTest, FiguresAreShownWhenTheyAreNotZero) {
    OperationalDeletionDialog dialog(QStringLiteral("Иван · Stels"), fullPreview());
    // These labels come from amounts, codes and lists alike: classification "first_life_open"
    // reads "Первое открытие", deposit status "held" reads "Удерживается", and the stock line for
    // p-7 with quantity 2 becomes "+2", named by its part id because the answer holds no name.
    for (const char* label : {"Связанных операций дохода", "Доход будет удалён", "Строк оплаты",
                              "Начисление зарплаты будет удалено", "Возврат бонусов", "Первое открытие", "Удерживается",
                              "Касса после удаления", "• p-7: +2 на остаток", "• Смена уже сдана"})
        EXPECT_TRUE(shows(dialog, QString::fromUtf8(label))) << label;
    // Three of these labels have no figure in the answer, while "Нехватка" has the 0.004
    // shortfall, which must be treated like zero.
    for (const char* label :
         {"Обратных финансовых проводок", "Нехватка", "Восстановление баланса клиента", "Затронуто смен"})
        EXPECT_FALSE(shows(dialog, QString::fromUtf8(label))) << label;
    auto* cancel = changeDialogPart<QPushButton>(dialog, "operational-deletion-cancel");
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Cancelling leaves no value at all, which a caller can tell from an empty reason.
    EXPECT_FALSE(dialog.confirmation().has_value());
}

// The record's status reads in Russian, and however long the preview, the
// reason and the confirmation word stay in view below the scrolling figures.
TEST(OperationalDeletionDialogTest, TheStatusIsWordedAndTheConfirmationStaysInView) {
    OperationalDeletionDialog dialog(QStringLiteral("Иван · Stels"), fullPreview());
    EXPECT_TRUE(shows(dialog, QStringLiteral("Действует")));
    EXPECT_FALSE(shows(dialog, QStringLiteral("active")));
    dialog.show();
    // Visibility and visible regions mean something only once the window is on screen, so the
    // checks below wait for that.
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
    auto* figures = changeDialogPart<QScrollArea>(dialog, "operational-deletion-content");
    ASSERT_NE(figures, nullptr);
    for (const char* name : {"operational-deletion-reason", "operational-deletion-word"}) {
        auto* field = changeDialogPart<QWidget>(dialog, name);
        ASSERT_NE(field, nullptr) << name;
        // A field inside the scroll area could be scrolled out of sight by a long preview, so its
        // place in the widget tree is checked, not just its present position.
        EXPECT_FALSE(figures->isAncestorOf(field)) << name << " scrolls away with the figures";
        EXPECT_TRUE(field->isVisible()) << name;
        // isVisible() is also true for a widget clipped away by its parents; a non-empty visible
        // region shows that some of it can be seen.
        EXPECT_FALSE(field->visibleRegion().isEmpty()) << name << " is out of view";
    }
}

// Typing the reason key by key shows and hides its error line; the dialog
// keeps its size and the confirmation field stays under the pointer.
TEST(OperationalDeletionDialogTest, TheConfirmationFieldStaysPutWhileTheReasonIsTyped) {
    OperationalDeletionDialog dialog(QStringLiteral("Иван · Stels"), fullPreview());
    dialog.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
    auto* reason = changeDialogPart<QPlainTextEdit>(dialog, "operational-deletion-reason");
    auto* word = changeDialogPart<QLineEdit>(dialog, "operational-deletion-word");
    auto* error = changeDialogPart<QLabel>(dialog, "operational-deletion-reason-error");
    ASSERT_TRUE(reason && word && error);
    // Pending events run first, so a layout change caused by the last key has taken effect before
    // the position is read. Without that the old geometry could be compared with itself.
    const auto place = [&] {
        QApplication::processEvents();
        return std::make_pair(word->mapTo(&dialog, QPoint(0, 0)), dialog.size());
    };
    const auto before = place();
    reason->setFocus();
    bool errorSeen = false;
    // Latin keys: the test library's key clicks take no others.
    for (const QChar key : QStringLiteral("Peresort kassy")) {
        QTest::keyClicks(reason, QString(key));
        // Remembers whether the error line appeared at least once, since the final text is long
        // enough to hide it again.
        errorSeen = errorSeen || error->isVisible();
        EXPECT_EQ(place(), before) << "after " << reason->toPlainText().toStdString();
    }
    // Shows that the loop really passed through the state with the error; otherwise an unmoved
    // field would prove nothing.
    EXPECT_TRUE(errorSeen);
    EXPECT_TRUE(error->isHidden());
}

TEST(OperationalDeletionStatusTest, LifecycleWordsReadInRussian) {
    // " Completed " covers outer spaces and letter case, the empty status gives a dash, and an
    // unknown one gets a general wording, so the raw code is not shown to the user.
    const std::vector<std::pair<std::string, std::string>> labels = {{"active", "Действует"},
                                                                     {" Completed ", "Завершён"},
                                                                     {"cancelled", "Отменён"},
                                                                     {"in_progress", "В работе"},
                                                                     {"", "-"},
                                                                     {"mystery", "Другой статус"}};
    for (const auto& [status, label] : labels) EXPECT_EQ(lifecycleStatusLabel(status), label) << status;
}

TEST(OperationalDeletionDialogTest, Screenshots) {
    shootChangeDialog(QStringLiteral("operational_deletion_dialog"), [](QWidget* window) {
        auto dialog = std::make_unique<OperationalDeletionDialog>(QStringLiteral("Иван Петров · Stels Navigator 500"),
                                                                  fullPreview(), window);
        // Both inputs are filled before the dialog is handed over, so the picture has the confirm
        // enabled and no error line.
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("operational-deletion-reason"))
            ->setPlainText(QStringLiteral("Тестовая запись"));
        dialog->findChild<QLineEdit*>(QStringLiteral("operational-deletion-word"))->setText(QStringLiteral("УДАЛИТЬ"));
        // The explicit conversion makes the lambda return a pointer to the base dialog and passes
        // ownership to the helper.
        return std::unique_ptr<QDialog>(std::move(dialog));
    });
}

}  // namespace
}  // namespace nurv::testing
