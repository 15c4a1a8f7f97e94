// The rental edit dialog as a window: while the tariff rules refuse its
// bikes the category notice stands in place of the form ("Выбрать
// инвентарь" opens the bike picker, whose fix brings the form back;
// "Закрыть" closes without a result), and a closed rental's card closes by
// a press beside it while the edit does not. Screenshots of a group edit
// and a closed card (no payment section, so no paid amount and no hint) in
// both colour sets.

#include "rentals/screens/edit/rental_edit_dialog.h"
#include "category_registry_fixture.h"
#include "rentals/operations/rules/booking_tariff_rules.h"
#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/typed_money_cases.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::ScopedCategoryRegistry;

// The category is what the tariff rules judge, so the tests choose it to have a bike accepted or
// refused.
InventoryItemRecord editUnit(std::int64_t id, const std::string& name, const std::string& category) {
    InventoryItemRecord item;
    item.id = id;
    item.name = name;
    item.category = category;
    item.status = "free";
    return item;
}

// Each row carries the same group_id, so two rows passed together form one group rental. The times
// are 07:00 to 09:00 UTC, and the fixture's clock at 07:30 UTC falls inside them.
RentalRecord editRow(std::int64_t id, const InventoryItemRecord& unit, const std::string& status = "active") {
    RentalRecord row;
    row.id = id;
    row.group_id = "c0ffee00-0000-4000-8000-000000000001";
    row.status = status;
    row.client_name = "Кузнецов Алексей";
    row.client_phone = "+79991234567";
    row.point_name = "Центр";
    row.inventory_id = unit.id;
    row.inventory_name = unit.name;
    row.price = Money::fromRoubles(600);
    row.payment_type = "Наличные";
    row.start_time = "2026-06-01T10:00:00+03:00";
    row.end_time = "2026-06-01T12:00:00+03:00";
    return row;
}

// Stands in for the bike picker: notes what it was asked and answers at once. The input and the
// answer are taken by value, so the coroutine's frame owns them; the list behind the pointer
// belongs to the caller and must outlive the task.
QCoro::Task<std::optional<std::vector<InventoryItemRecord>>> pickFrom(std::vector<InventoryMultiPickerInput>* asked,
                                                                      InventoryMultiPickerInput input,
                                                                      std::vector<InventoryItemRecord> answer) {
    asked->push_back(std::move(input));
    co_return answer;
}

// Builds dialogs over a fixed clock and a picker that answers from pickerAnswer and logs its calls
// in asked. The picker callback holds a pointer to the fixture, so a dialog must not outlive its
// test.
class RentalEditDialogTest : public ::testing::Test {
protected:
    // The colour set applies to the whole application and the screenshots test ends in dark.
    // Resetting it here also covers a test that stops early on a failed ASSERT.
    void TearDown() override { setAppDarkMode(false); }

    // Several passes, because handling one event can post others that a single pass might leave
    // waiting.
    static void spin() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // One flag sets both modes, so a view is either an edit or a closed card, never both.
    // Correction mode and the stored payment keep their defaults.
    static RentalEditDialogOpening opening(std::vector<RentalRecord> rows, std::vector<InventoryItemRecord> units,
                                           bool card) {
        RentalEditDialogOpening view;
        view.rentals = std::move(rows);
        view.inventoryItems = std::move(units);
        view.editing = !card;
        view.readOnlyCard = card;
        return view;
    }
    std::unique_ptr<RentalEditDialog> makeDialog(RentalEditDialogOpening view) {
        RentalEditDialogCallbacks callbacks;
        // Reads pickerAnswer when the picker is opened, not when the dialog is built, so a test
        // only has to set it before the click. The lambda just passes the task on, and pickFrom
        // has its own copy of the answer.
        callbacks.pickItems = [this](QWidget*, InventoryMultiPickerInput input) {
            return pickFrom(&asked, std::move(input), pickerAnswer);
        };
        auto dialog =
            std::make_unique<RentalEditDialog>(std::move(view), std::move(callbacks), clock, WheelStepping::Tick{});
        // A fixed size keeps the layout and the screenshots alike from run to run.
        dialog->resize(900, 820);
        dialog->show();
        spin();
        return dialog;
    }
    // Judges visibility relative to the dialog, so the answer doesn't depend on the dialog itself
    // being on screen. A widget that doesn't exist counts as not shown; false therefore covers
    // both "hidden" and "never built".
    static bool shownIn(QWidget* dialog, const char* name) {
        QWidget* widget = dialog->findChild<QWidget*>(QString::fromLatin1(name));
        return widget != nullptr && widget->isVisibleTo(dialog);
    }
    // The newest notice's button (a redraw leaves the old one until its
    // deferred delete).
    static QAbstractButton* noticeButton(QWidget* dialog, const char* name) {
        QAbstractButton* found = nullptr;
        // No break on purpose: a later match overwrites an earlier one, so the last visible button
        // wins. Null means that no such button is shown, which is how the closed card's missing
        // picker button is checked.
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>(QString::fromLatin1(name)))
            if (button->isVisibleTo(dialog)) found = button;
        return found;
    }
    static void shoot(QWidget& widget, const QString& name) {
        // Paints at once instead of waiting for the event loop, so that the picture holds the
        // current state.
        widget.repaint();
        EXPECT_TRUE(testing::saveScreenshot(widget, name));
    }

    // 10:30 in the rows' +03:00 zone, half an hour into the rental.
    testing::FakeClock clock{*Instant::parseIso8601("2026-06-01T07:30:00Z")};
    std::vector<InventoryMultiPickerInput> asked;
    std::vector<InventoryItemRecord> pickerAnswer;
    const InventoryItemRecord adult = editUnit(1, "Stels Navigator 500", "adult");
    // Refused by the tariff rules when rented alone and accepted next to the adult bike; the
    // notice tests rest on this pair.
    const InventoryItemRecord helmet = editUnit(2, "Шлем M", testing::kHelmetCategory);
};

// Opens an edit that holds only a helmet, checks that the notice replaces the form, then lets the
// picker answer with a bike and the helmet. The dialog must take the new items, redraw itself with
// the form and stay open.
TEST_F(RentalEditDialogTest, TheCategoryNoticeStandsInPlaceOfTheFormUntilThePickerMendsTheBikes) {
    // Declared before the dialog and so destroyed after it: the categories stay in force for as
    // long as the dialog can ask for them.
    ScopedCategoryRegistry registry(testing::sampleRegistry());
    // Taken from the rule itself, so the test follows a change of wording. The dereference needs
    // the rule to refuse a lone helmet.
    const std::string refusal = *equipmentRuleMessage({helmet}, "hourly");
    pickerAnswer = {adult, helmet};
    auto dialog = makeDialog(opening({editRow(41, helmet)}, {adult, helmet}, false));

    EXPECT_TRUE(shownIn(dialog.get(), "rental-edit-tariff-problem"));
    EXPECT_FALSE(shownIn(dialog.get(), "rental-edit-frame"));
    bool messageShown = false;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        messageShown = messageShown || (label->isVisibleTo(dialog.get()) && label->text().toStdString() == refusal);
    EXPECT_TRUE(messageShown) << refusal;

    QAbstractButton* choose = noticeButton(dialog.get(), "tariffCheckChooseInventory");
    ASSERT_NE(choose, nullptr);
    choose->click();
    // The picker's answer goes through a task, so the redraw is given a few passes before it is
    // checked.
    spin();
    ASSERT_EQ(asked.size(), 1u);
    // The picker has to start from the bikes already in the rental, here the helmet alone.
    ASSERT_EQ(asked.front().initialSelection.size(), 1u);
    EXPECT_EQ(asked.front().initialSelection.front().id, helmet.id);
    // The picker added the main bike: the form is back with both.
    EXPECT_FALSE(shownIn(dialog.get(), "rental-edit-tariff-problem"));
    EXPECT_TRUE(shownIn(dialog.get(), "rental-edit-frame"));
    EXPECT_EQ(dialog->state().terms.form.selectedItems.size(), 2u);
    // A change of bikes is relevant to the price, so the stored total no longer holds.
    EXPECT_TRUE(dialog->state().totalRecomputed);
    EXPECT_TRUE(dialog->isVisible());
    // Mending the bikes is not a save: the dialog has no result until the person saves.
    EXPECT_FALSE(dialog->result().has_value());
}

TEST_F(RentalEditDialogTest, TheNoticesCloseEndsTheDialogWithoutResultAndACardOffersNoPicker) {
    ScopedCategoryRegistry registry(testing::sampleRegistry());
    struct Case {
        const char* name;
        bool card;
        bool offersPicker;
    };
    const Case cases[] = {{"edit", false, true}, {"closed card", true, false}};
    for (const Case& c : cases) {
        // The list belongs to the fixture and not to the round, so what an earlier case asked must
        // be dropped.
        asked.clear();
        auto dialog =
            makeDialog(opening({editRow(41, helmet, c.card ? "completed" : "active")}, {adult, helmet}, c.card));
        ASSERT_TRUE(shownIn(dialog.get(), "rental-edit-tariff-problem")) << c.name;
        // An edit can mend its bikes and gets the button; a closed card can't be changed, so its
        // notice offers only closing.
        EXPECT_EQ(noticeButton(dialog.get(), "tariffCheckChooseInventory") != nullptr, c.offersPicker) << c.name;
        QAbstractButton* close = noticeButton(dialog.get(), "tariffCheckClose");
        ASSERT_NE(close, nullptr) << c.name;
        close->click();
        spin();
        EXPECT_FALSE(dialog->isVisible()) << c.name;
        // Qualified because the dialog's own result(), which holds the saved edit, hides the one
        // of QDialog.
        EXPECT_EQ(dialog->QDialog::result(), QDialog::Rejected) << c.name;
        EXPECT_FALSE(dialog->state().saving) << c.name;
        EXPECT_TRUE(asked.empty()) << c.name;
    }
}

// Presses the window's corner beside the dialog: the card must end its task, the edit must stay
// open. Goes through showRentalEditDialog and not makeDialog, since closing by a press needs a
// window underneath.
TEST_F(RentalEditDialogTest, AClosedCardClosesByAPressBesideItAndTheEditDoesNot) {
    const InventoryItemRecord bike = editUnit(5, "Forward Sporting", "Горные");
    struct Case {
        const char* name;
        bool card;
        bool closesOnPress;
    };
    const Case cases[] = {{"closed card", true, true}, {"edit", false, false}};
    for (const Case& c : cases) {
        QWidget window;
        window.resize(1200, 900);
        window.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));
        testing::StartedTask<std::optional<RentalEditDialogResult>> shown(showRentalEditDialog(
            QPointer<QWidget>(&window), opening({editRow(41, bike, c.card ? "completed" : "active")}, {bike}, c.card),
            {}, &clock, {}));
        // The call hands back only a task, so the dialog is looked up by name among the window's
        // children once it is shown.
        RentalEditDialog* dialog = nullptr;
        ASSERT_TRUE(testing::spinUntil([&] {
            dialog = window.findChild<RentalEditDialog*>(QStringLiteral("rental-edit-dialog"));
            return dialog != nullptr && dialog->isVisible();
        })) << c.name;
        // Five pixels from the corner of a 1200 by 900 window, outside the dialog.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
        spin();
        EXPECT_EQ(shown.done(), c.closesOnPress) << c.name;
        if (!shown.done()) {
            EXPECT_TRUE(dialog->isVisible()) << c.name;
            // The edit is still open here. Rejecting it lets the task finish before the window, a
            // local of this round, is destroyed.
            dialog->reject();
            ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); })) << c.name;
        }
        // Holds for both cases: neither the press nor the reject may look like a save.
        EXPECT_FALSE(shown.result().has_value()) << c.name;
        spin();
    }
}

// No text of the dialog needs an emoji font (outside the basic plane): the
// save button, the club card chip and the closed card's mark are drawn
// icons.
TEST_F(RentalEditDialogTest, NoTextNeedsAnEmojiFont) {
    // Checks the texts of labels and buttons, hidden ones included, and stops at the first hit
    // after naming it.
    const auto emojiFree = [](QWidget* dialog) {
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) texts << button->text();
        for (const QString& text : texts) {
            for (const QChar c : text) {
                // QString is UTF-16, where a character outside the basic plane takes two
                // surrogates, so meeting one of them is enough. U+1F4BE, for example, is stored as
                // D83D DCBE.
                if (c.isSurrogate()) {
                    ADD_FAILURE() << text.toStdString();
                    return false;
                }
            }
        }
        return true;
    };
    const InventoryItemRecord bike = editUnit(5, "Forward Sporting 29", "Горные");
    auto edit = makeDialog(opening({editRow(41, bike)}, {bike}, false));
    EXPECT_TRUE(emojiFree(edit.get()));
    auto* save = edit->findChild<QAbstractButton*>(QStringLiteral("rental-edit-save"));
    ASSERT_NE(save, nullptr);
    // The exact text shows that no symbol is left in the caption, and the icon check below that
    // the picture is still there.
    EXPECT_EQ(save->text(), QStringLiteral("Сохранить"));
    EXPECT_FALSE(save->icon().isNull());
    auto* club = edit->findChild<QAbstractButton*>(QStringLiteral("rental-edit-club-card"));
    ASSERT_NE(club, nullptr);
    EXPECT_EQ(club->text(), QStringLiteral("Клубная карта"));
    EXPECT_FALSE(club->icon().isNull());
    auto card = makeDialog(opening({editRow(43, bike, "completed")}, {bike}, true));
    EXPECT_TRUE(emojiFree(card.get()));
    auto* mark = card->findChild<QLabel*>(QStringLiteral("rental-edit-mode-icon"));
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->pixmap().isNull());
}

// «Итоговая сумма проката» against the shared table of typed texts: a read
// amount is the saved total, an empty field leaves the tariff's, a refused
// one says why under the field and saves nothing.
TEST_F(RentalEditDialogTest, TheTotalReadsTheTypedAmount) {
    const InventoryItemRecord bike = editUnit(5, "Forward Sporting 29", "Горные");
    for (const testing::TypedMoneyCase& c : testing::typedMoneyCases()) {
        // A new dialog for each typed text, because an accepted save leaves a result that would
        // hide a refusal in the next case.
        auto edit = makeDialog(opening({editRow(41, bike)}, {bike}, false));
        auto* total = edit->findChild<QLineEdit*>(QStringLiteral("rental-edit-total"));
        ASSERT_NE(total, nullptr);
        testing::typeAmount(total, c.typed);
        spin();
        auto* refusal = edit->findChild<QLabel*>(QStringLiteral("rental-edit-total-error"));
        ASSERT_NE(refusal, nullptr);
        // Pressed for refused texts too: the point is that the press then saves nothing.
        edit->findChild<QAbstractButton*>(QStringLiteral("rental-edit-save"))->click();
        spin();
        // Two ways to be accepted: the text reads as an amount, or the field is empty. In the
        // second case totalOverride must be missing, not zero, since zero would be a total of its
        // own.
        if (c.kopecks || c.empty()) {
            EXPECT_FALSE(refusal->isVisible()) << c.label();
            ASSERT_TRUE(edit->result().has_value()) << c.label();
            EXPECT_EQ(edit->result()->totalOverride, c.kopecks ? std::optional<Money>(c.money()) : std::nullopt)
                << c.label();
            continue;
        }
        EXPECT_TRUE(refusal->isVisible()) << c.label();
        // The reason comes from the shared table, so this field must give the same wording as the
        // table's.
        EXPECT_EQ(refusal->text().toStdString(), c.refusal()) << c.label();
        EXPECT_FALSE(edit->result().has_value()) << c.label();
    }
}

// Two rows in one view make the group edit, one completed row the closed card. Each is checked for
// the parts it must show or hide before its picture is taken.
TEST_F(RentalEditDialogTest, ScreenshotsOfAGroupEditAndAClosedCard) {
    const InventoryItemRecord first = editUnit(5, "Forward Sporting 29", "Горные");
    const InventoryItemRecord second = editUnit(6, "Stels Miss 6100", "Горные");
    for (const bool dark : {false, true}) {
        // Set before the dialogs are built, so that they are created in the colours of this round.
        setAppDarkMode(dark);
        // The mode goes into the file name, so the dark picture doesn't overwrite the light one.
        const QString mode = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        auto group = makeDialog(opening({editRow(41, first), editRow(42, second)}, {first, second}, false));
        auto* title = group->findChild<QLabel*>(QStringLiteral("rental-edit-title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QStringLiteral("Редактирование группового проката"));
        // Two bikes: each chip has its delete mark.
        EXPECT_TRUE(shownIn(group.get(), "rental-edit-item-remove-0"));
        EXPECT_TRUE(shownIn(group.get(), "rental-edit-item-remove-1"));
        shoot(*group, QStringLiteral("rental_edit_dialog_group") + mode);

        auto card = makeDialog(opening({editRow(43, first, "completed")}, {first}, true));
        title = card->findChild<QLabel*>(QStringLiteral("rental-edit-title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QStringLiteral("Карточка закрытого проката #43"));
        // A closed card has nothing to save, so the button must be hidden or not built at all.
        EXPECT_FALSE(shownIn(card.get(), "rental-edit-save"));
        // Without the payment section neither "Оплачено" nor its hint shows.
        EXPECT_FALSE(shownIn(card.get(), "rental-edit-paid"));
        EXPECT_FALSE(shownIn(card.get(), "rental-edit-paid-hint"));
        shoot(*card, QStringLiteral("rental_edit_dialog_closed_card") + mode);
    }
}

}  // namespace
}  // namespace nurv
