// The number and QR transfer dialogs offscreen: the source dialog finds the
// card by the typed digits and refuses letters; the confirmation follows
// its reason, typed word and blockers; light and dark screenshots.

#include "inventory/screens/transfer/identity_source_card_dialog.h"
#include "inventory/screens/transfer/identity_transfer_confirm_dialog.h"
#include "inventory/screens/transfer/inventory_point_transfer_dialog.h"
#include "inventory/screens/transfer/transfer_dialog_parts.h"

#include "ui/fields/select_field.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "settings/settings_select_choice.h"
#include "support/async_test.h"
#include "support/legibility_check.h"
#include "ui/ui_screenshots.h"

namespace nurv {
namespace {

// Drives the transfer dialogs as plain widgets with no server behind them: fields are found by
// object name, filled or clicked, and then the labels, the enabled state of the buttons and the
// final answer are checked. Two tests go through the coroutine entry points instead, where the
// dialog opens over a host window and the test spins the event loop until the task ends; a null
// host ends the task with no answer. The names and numbers in the expectations come from the
// shared cards and preview built by the helpers. Dark mode is a setting of the whole application,
// so the tests that switch it return to light at their end.
InventoryItemRecord viewCard(std::int64_t id, const std::string& name, const std::string& status,
                             std::optional<std::int64_t> number) {
    InventoryItemRecord card;
    card.id = id;
    card.name = name;
    card.status = status;
    card.inventory_number = number;
    card.local_ref = "bike-" + std::to_string(id);
    card.revision = 2;
    card.point_name = id == 3 ? "" : "Набережная";
    return card;
}

const InventoryItemRecord kViewTarget = viewCard(1, "Forward Sporting 2026", "free", 318);

// Each card serves a case: 42 belongs to one card, card 3 has no name and, through the id check in
// viewCard, no point, and 55 belongs to two cards, so that number alone cannot pick one.
std::vector<InventoryItemRecord> viewCandidates() {
    return {viewCard(2, "Stels Navigator", "sold", 42), viewCard(3, "", "written_off", 7),
            viewCard(4, "Кама", "sold", 55), viewCard(5, "Урал", "sold", 55)};
}

// Types text the way the keyboard would (QTest types ASCII only).
void transferType(QWidget* field, const QString& text) {
    // Inserting adds at the cursor and keeps the text already there, so two calls in a row build
    // one longer text. A null pointer or another kind of widget passes both casts by and nothing
    // is typed.
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->insert(text);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(field)) {
        edit->insertPlainText(text);
    }
}

// A widget given to deleteLater can still be found by name until its DeferredDelete event is
// delivered. Without this call a check after a new number could find the panel left from the
// previous one. The null receiver means the events of all objects in this thread.
void flushTransferDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(IdentitySourceCardDialogView, FindsTheCardByTheTypedDigits) {
    QWidget window;
    window.resize(1200, 900);
    IdentitySourceCardDialog dialog(kViewTarget, viewCandidates(), &window);
    auto* number = dialog.findChild<QLineEdit*>(QStringLiteral("bike-identity-source-number"));
    auto* next = dialog.findChild<QPushButton*>(QStringLiteral("bike-identity-source-continue"));
    ASSERT_NE(number, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(dialog.findChild<PreviewImpactLine*>(QStringLiteral("bike-identity-source-target"))->value(),
              QStringLiteral("Forward Sporting 2026 · № 318"));
    // The count covers the whole candidate list, with the nameless card and both cards numbered
    // 55.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("bike-identity-source-help"))->text(),
              QStringLiteral("Доступно проданных и списанных карточек: 4"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("bike-identity-source-hint"))->text(),
              QStringLiteral("Введите цифры со старой наклейки."));
    // With nothing typed there is no match, so the way forward starts closed.
    EXPECT_FALSE(next->isEnabled());

    struct Row {
        const char* typed;
        const char* shown;  // what the field holds after typing
        // This is the id of the expected card and not its number: typing 42 gives card 2, typing 7
        // gives card 3.
        std::optional<std::int64_t> match;
    };
    // Leading zeros do not matter for the match, so 042 finds number 42 but stays in the field as
    // typed. The letter in 4a2 is dropped and leaves 42, while abc leaves an empty field. 55 fits
    // two cards and 43 fits none, and both give no match.
    const Row rows[] = {{"42", "42", 2},           {"042", "042", 2},          {"4a2", "42", 2},
                        {"abc", "", std::nullopt}, {"55", "55", std::nullopt}, {"7", "7", 3},
                        {"43", "43", std::nullopt}};
    for (const Row& row : rows) {
        // The field is emptied first, otherwise the digits of this row would be added to those of
        // the row before.
        number->clear();
        QTest::keyClicks(number, QString::fromUtf8(row.typed));
        flushTransferDeletes();
        EXPECT_EQ(number->text(), QString::fromUtf8(row.shown)) << row.typed;
        EXPECT_EQ(dialog.match() ? std::optional<std::int64_t>(dialog.match()->id) : std::nullopt, row.match)
            << row.typed;
        EXPECT_EQ(next->isEnabled(), row.match.has_value()) << row.typed;
        // Judged by what the field kept and not by what was typed: abc leaves it empty, so the
        // message that nothing was found must not appear.
        const bool typedSomething = !number->text().isEmpty();
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("bike-identity-source-not-found")) != nullptr,
                  typedSomething && !row.match)
            << row.typed;
        // The found panel and the not-found message exclude each other, and with an empty field
        // neither exists.
        EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("bike-identity-source-found")) != nullptr,
                  row.match.has_value())
            << row.typed;
    }
    // The card without a name and a point.
    number->clear();
    QTest::keyClicks(number, QStringLiteral("7"));
    flushTransferDeletes();
    ASSERT_NE(dialog.findChild<QLabel*>(QStringLiteral("bike-identity-source-found-name")), nullptr);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("bike-identity-source-found-name"))->text(),
              QStringLiteral("Без названия"));
    // The number is padded to three digits, so 7 reads 007, and an empty point name gets its own
    // wording instead of a gap.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("bike-identity-source-found-line"))->text(),
              QStringLiteral("Списан · точка не указана · инв. № 007"));
    number->clear();
    QTest::keyClicks(number, QStringLiteral("43"));
    flushTransferDeletes();
    ASSERT_NE(dialog.findChild<QLabel*>(QStringLiteral("bike-identity-source-not-found")), nullptr);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("bike-identity-source-not-found"))->text(),
              QString::fromUtf8(kIdentitySourceNotFoundText));
    number->clear();
    QTest::keyClicks(number, QStringLiteral("042"));
    flushTransferDeletes();
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("bike-identity-source-found-line"))->text(),
              QStringLiteral("Продан · Набережная · инв. № 042"));
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The answer is asserted before it is read, because it is an optional and stays empty until a
    // card is accepted. Card 2 has number 42, which was reached here by typing 042.
    ASSERT_TRUE(dialog.answer());
    EXPECT_EQ(dialog.answer()->id, 2);
}

TEST(IdentitySourceCardDialogView, CancelAnswersNothing) {
    QWidget window;
    window.show();
    // The dialog is opened by a coroutine, so the task is started and kept here while the test
    // goes on to play the user.
    testing::StartedTask<std::optional<InventoryItemRecord>> shown(
        showIdentitySourceCardDialog(QPointer<QWidget>(&window), kViewTarget, viewCandidates()));
    ASSERT_TRUE(testing::spinUntil([&] { return window.findChild<IdentitySourceCardDialog*>() != nullptr; }));
    auto* dialog = window.findChild<IdentitySourceCardDialog*>();
    // A number that does match is typed before the cancel, so the empty result can only come from
    // the cancel and not from a missing card.
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("bike-identity-source-number")),
                     QStringLiteral("42"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("bike-identity-source-cancel")), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
    EXPECT_FALSE(shown.result().has_value());
    // With no host window the task must end by itself with no answer; runTask would otherwise wait
    // for a user who cannot see a dialog.
    EXPECT_FALSE(
        testing::runTask(showIdentitySourceCardDialog(QPointer<QWidget>(), kViewTarget, viewCandidates())).has_value());
}

// The preview repeats cards 2 and 1 of the shared data with their numbers 42 and 318. The warning
// and both parts of the scanner notice are filled in, and there are no blockers; tests that need
// other data change their own copy.
NumberTransferPreview viewPreview() {
    NumberTransferPreview preview;
    preview.previewToken = std::string(64, 'c');
    preview.source = {"bike-2", "Stels Navigator", 2, 42};
    preview.target = {"bike-1", "Forward Sporting 2026", 2, 318};
    preview.inventoryNumber = 42;
    preview.warnings = {"У старой карточки есть фото"};
    preview.scannerNotice = ScannerCompatibilityNote{std::string("2.14"), "Сканеры 2.13 откроют старую карточку"};
    return preview;
}

struct ConfirmView {
    // Two levels of optional tell two things apart: an empty outer value means the callback has
    // not run, while an empty inner value means it ran and the user cancelled.
    std::optional<std::optional<NumberTransferConfirmation>> finished;
    // Shared with the dialog, so a test can read what the dialog has stored from its fields before
    // anything is submitted.
    std::shared_ptr<IdentityTransferFieldTexts> texts = std::make_shared<IdentityTransferFieldTexts>();
    // Declared last and therefore destroyed first, while the members that its callback and fields
    // refer to still exist.
    std::unique_ptr<IdentityTransferConfirmDialog> dialog;
    // The callback captures this, so a ConfirmView has to stay where it was built; after a move
    // the answer would be written to the old object.
    explicit ConfirmView(NumberTransferPreview preview) {
        dialog = std::make_unique<IdentityTransferConfirmDialog>(
            std::move(preview), texts,
            [this](std::optional<NumberTransferConfirmation> value) { finished = std::move(value); });
    }
    template <typename T>
    T* child(const char* name) const {
        // Gives null when no such child exists, and the tests use that to prove that a section was
        // not built.
        return dialog->findChild<T*>(QString::fromUtf8(name));
    }
};

TEST(IdentityTransferConfirmDialogView, TheButtonFollowsReasonWordAndBlockers) {
    ConfirmView view(viewPreview());
    auto* reason = view.child<QPlainTextEdit>("bike-identity-transfer-reason");
    auto* word = view.child<QLineEdit>("bike-identity-transfer-confirmation");
    auto* submit = view.child<QPushButton>("bike-identity-transfer-submit");
    auto* error = view.child<QLabel>("bike-identity-transfer-reason-error");
    ASSERT_NE(reason, nullptr);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(view.child<PreviewImpactLine>("bike-identity-transfer-source")->value(),
              QStringLiteral("Stels Navigator · № 042"));
    // The target line shows the number the bike has now, 318, which is not the number being moved.
    EXPECT_EQ(view.child<PreviewImpactLine>("bike-identity-transfer-target")->value(),
              QStringLiteral("Forward Sporting 2026 · сейчас № 318"));
    EXPECT_EQ(view.child<PreviewImpactLine>("bike-identity-transfer-moves")->value(),
              QStringLiteral("№ 042 и напечатанный QR"));
    // The version and the message of the notice become separate lines, scanner_1 and scanner_2, in
    // that order.
    EXPECT_EQ(view.child<QLabel>("bike-identity-transfer-scanner_1")->text(),
              QStringLiteral("Минимальная версия по данным сервера: 2.14."));
    EXPECT_EQ(view.child<QLabel>("bike-identity-transfer-scanner_2")->text(),
              QStringLiteral("Сканеры 2.13 откроют старую карточку"));
    EXPECT_EQ(view.child<QLabel>("bike-identity-transfer-warning_0")->text(),
              QStringLiteral("• У старой карточки есть фото"));
    // Without blockers the section is not created at all, so the check is for null and not for a
    // hidden widget.
    EXPECT_EQ(view.child<QWidget>("bike-identity-transfer-blockers"), nullptr);
    EXPECT_FALSE(submit->isEnabled());

    // Two letters are too short for a reason, and the error shows while typing, before any click
    // on the button.
    transferType(reason, QStringLiteral("ок"));
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(), QStringLiteral("Кратко укажите причину"));
    // The word is now right, but the short reason still holds the button back: both conditions are
    // needed together.
    transferType(word, QStringLiteral("ПЕРЕНЕСТИ"));
    EXPECT_FALSE(submit->isEnabled());
    // This is added to the two letters already there, so the reason grows long enough, the error
    // goes away and the button opens.
    transferType(reason, QStringLiteral(" — старая наклейка"));
    EXPECT_TRUE(error->isHidden());
    EXPECT_TRUE(submit->isEnabled());
    // The word is compared with its case, so small letters close the button again.
    word->setText(QStringLiteral("перенести"));
    EXPECT_FALSE(submit->isEnabled());
    // Spaces around the word are ignored.
    word->setText(QStringLiteral(" ПЕРЕНЕСТИ "));
    EXPECT_TRUE(submit->isEnabled());
    // More than 1000 characters cannot be typed.
    reason->setPlainText(QString(1005, QChar(u'я')));
    // Of the 1005 letters set, the field keeps the first 1000, and a text of exactly that length
    // is still accepted.
    EXPECT_EQ(reason->toPlainText().size(), 1000);
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_EQ(view.texts->reason.size(), 2000u);  // the UTF-8 of 1000 "я"
    // The outer spaces must be missing from the confirmed reason below.
    reason->setPlainText(QStringLiteral("  Наклейка перенесена с проданного  "));
    QTest::mouseClick(submit, Qt::LeftButton);
    // Both levels are asserted in turn, since reading the reason needs a callback that ran and an
    // answer that is not a cancel.
    ASSERT_TRUE(view.finished.has_value());
    ASSERT_TRUE(view.finished->has_value());
    EXPECT_EQ((*view.finished)->reason, "Наклейка перенесена с проданного");
}

TEST(IdentityTransferConfirmDialogView, BlockersKeepTheButtonDisabled) {
    NumberTransferPreview preview = viewPreview();
    preview.blockers = {"x", "На велосипед есть бронь"};
    // A notice object is present but empty, which differs from having no notice at all.
    preview.scannerNotice = ScannerCompatibilityNote{};
    ConfirmView view(preview);
    EXPECT_EQ(view.child<QLabel>("bike-identity-transfer-blocker_0")->text(), QStringLiteral("• x"));
    EXPECT_NE(view.child<QWidget>("bike-identity-transfer-blockers"), nullptr);
    // A notice with nothing to say adds no lines.
    EXPECT_EQ(view.child<QLabel>("bike-identity-transfer-scanner_1"), nullptr);
    // The reason and the word are both valid here, so the blockers are the only thing left that
    // can keep the button disabled.
    transferType(view.child<QPlainTextEdit>("bike-identity-transfer-reason"), QStringLiteral("Наклейка"));
    transferType(view.child<QLineEdit>("bike-identity-transfer-confirmation"), QStringLiteral("ПЕРЕНЕСТИ"));
    EXPECT_FALSE(view.child<QPushButton>("bike-identity-transfer-submit")->isEnabled());
    QTest::mouseClick(view.child<QPushButton>("bike-identity-transfer-cancel"), Qt::LeftButton);
    // Cancel does call the callback, with an empty value, so the one who waits for the answer is
    // released.
    ASSERT_TRUE(view.finished.has_value());
    EXPECT_FALSE(view.finished->has_value());
}

TEST(IdentityTransferConfirmDialogView, TheDialogReleasesItsFieldsAndIgnoresOutsideTaps) {
    QWidget window;
    window.resize(1000, 900);
    window.show();
    // The click below is aimed at a place in the window, so the window has to be on screen first.
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));
    testing::StartedTask<std::optional<NumberTransferConfirmation>> shown(
        askBikeIdentityTransferConfirmation(QPointer<QWidget>(&window), viewPreview()));
    ASSERT_TRUE(testing::spinUntil([&] { return window.findChild<IdentityTransferConfirmDialog*>() != nullptr; }));
    auto* content = window.findChild<IdentityTransferConfirmDialog*>();
    // The point lies in the corner of the host window, outside the dialog, which must not count as
    // a cancel.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Pending events get their turn before the check; without this the task would look unfinished
    // simply because nothing had been handled yet.
    testing::spinPending();
    EXPECT_FALSE(shown.done());
    transferType(content->findChild<QPlainTextEdit*>(QStringLiteral("bike-identity-transfer-reason")),
                 QStringLiteral("Старая наклейка"));
    transferType(content->findChild<QLineEdit*>(QStringLiteral("bike-identity-transfer-confirmation")),
                 QStringLiteral("ПЕРЕНЕСТИ"));
    QTest::mouseClick(content->findChild<QPushButton*>(QStringLiteral("bike-identity-transfer-submit")),
                      Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
    ASSERT_TRUE(shown.result().has_value());
    EXPECT_EQ(shown.result()->reason, "Старая наклейка");
    // A null host gives no confirmation, so a caller cannot take a missing window for consent.
    EXPECT_FALSE(testing::runTask(askBikeIdentityTransferConfirmation(QPointer<QWidget>(), viewPreview())));
}

// The first target is chosen at once; a reason of two letters is refused
// in the error line and the dialog keeps what was typed.
TEST(InventoryPointTransferDialogView, TheFirstTargetIsChosenAndAShortReasonIsRefused) {
    QWidget window;
    window.resize(1200, 900);
    // Four points go in and two can be chosen: the first is the source itself and the third has no
    // server id. That leaves the second and the fourth as menu entries 0 and 1.
    const std::vector<RentalPoint> points{
        {1, "Набережная", "p-1"}, {2, "Парк", "p-2"}, {4, "Склад", std::nullopt}, {3, "Вокзал", "p-3"}};
    InventoryPointTransferDialog dialog(kViewTarget, RentalPoint{1, "Набережная", "p-1"}, points, &window);
    dialog.show();
    ASSERT_TRUE(testing::waitForWindowExposed(&dialog));
    auto* submit = dialog.findChild<QPushButton*>(QStringLiteral("inventory-point-transfer-submit"));
    auto* target = dialog.findChild<SelectField*>(QStringLiteral("inventory-point-transfer-target"));
    ASSERT_NE(target, nullptr) << "the program's own drop-down";
    auto* reason = dialog.findChild<QLineEdit*>(QStringLiteral("inventory-point-transfer-reason"));
    auto* error = dialog.findChild<QLabel*>(QStringLiteral("inventory-point-transfer-error"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("inventory-point-transfer-source"))->text(),
              QStringLiteral("Откуда: Набережная"));
    target->openSelectFieldMenu();
    testing::spinPending();
    // Menu entries are numbered from 0, so finding entry 1 and no entry 2 means exactly two
    // targets.
    EXPECT_NE(dialog.findChild<QAbstractButton*>(QStringLiteral("select-menu-item-1")), nullptr);
    EXPECT_EQ(dialog.findChild<QAbstractButton*>(QStringLiteral("select-menu-item-2")), nullptr)
        << "the source and a point without a server id are no targets";
    target->openSelectFieldMenu();
    testing::spinPending();
    EXPECT_EQ(target->shownText(), QStringLiteral("Парк"));
    // Four characters are typed but only two remain without the spaces, one short of the minimum
    // of three.
    transferType(reason, QStringLiteral(" ab "));
    QTest::mouseClick(submit, Qt::LeftButton);
    // The click left no answer, and the field below still holds the text with its spaces: trimming
    // is done for the check and not in the field.
    EXPECT_FALSE(dialog.answer());
    EXPECT_EQ(error->text(), QStringLiteral("Укажите причину перемещения (не менее 3 символов)."));
    EXPECT_EQ(reason->text(), QStringLiteral(" ab "));
    // Entry 1 is the last point of the list, because the points that cannot be targets take no
    // entry number.
    ASSERT_TRUE(testing::chooseSelectEntry(target, 1));
    EXPECT_EQ(target->shownText(), QStringLiteral("Вокзал"));
    EXPECT_TRUE(error->isHidden()) << "a new choice clears the error";
    // This replaces the refused text; inserting would have added to it.
    reason->setText(QStringLiteral(" пополнение точки "));
    transferType(dialog.findChild<QLineEdit*>(QStringLiteral("inventory-point-transfer-comment")),
                 QStringLiteral(" на выходные "));
    QTest::mouseClick(submit, Qt::LeftButton);
    ASSERT_TRUE(dialog.answer());
    // The answer carries the target chosen last, with the reason and the comment both trimmed.
    EXPECT_EQ(dialog.answer()->targetPoint.name, "Вокзал");
    EXPECT_EQ(dialog.answer()->reason, "пополнение точки");
    EXPECT_EQ(dialog.answer()->comment, "на выходные");
}

// The look check finds no control drawn by the platform in the dialog
// (its target was a system drop-down), in either theme.
TEST(InventoryPointTransferDialogView, TheLookCheckFindsNothingInEitherTheme) {
    for (const bool dark : {false, true}) {
        // Puts the theme into the failure text, which would otherwise look the same in both
        // rounds.
        SCOPED_TRACE(dark ? "dark" : "light");
        // The mode and the window's palette are set before the dialog is built, so it is created
        // in the theme under check.
        setAppDarkMode(dark);
        QWidget window;
        registerAppPalette(&window, dark);
        window.resize(1200, 900);
        const std::vector<RentalPoint> points{{1, "Набережная", "p-1"}, {2, "Парк", "p-2"}, {3, "Вокзал", "p-3"}};
        InventoryPointTransferDialog dialog(kViewTarget, RentalPoint{1, "Набережная", "p-1"}, points, &window);
        dialog.show();
        ASSERT_TRUE(testing::waitForWindowExposed(&dialog));
        // The check gets both the live widgets and a picture of them, so the picture is taken once
        // the dialog is exposed.
        const QImage image = dialog.grab().toImage();
        for (const testing::LegibilityFinding& finding : testing::legibilityFindings(dialog, image))
            ADD_FAILURE() << finding;
    }
    setAppDarkMode(false);
}

TEST(IdentityTransferDialogsView, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        registerAppPalette(&window, dark);
        window.resize(1200, 900);
        // The suffix keeps the pictures of the two themes apart, as both rounds use the same base
        // names.
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        {
            // Each dialog has its own block, so it is gone before the next one is built over the
            // same window.
            IdentitySourceCardDialog dialog(kViewTarget, viewCandidates(), &window);
            QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("bike-identity-source-number")),
                             QStringLiteral("042"));
            // Widgets already marked for deletion would otherwise still be drawn in the picture.
            flushTransferDeletes();
            dialog.show();
            ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
            EXPECT_TRUE(testing::saveScreenshot(dialog, QStringLiteral("bike_identity_source") + suffix));
        }
        {
            NumberTransferPreview preview = viewPreview();
            // Only the dark picture has a blocker, so the pair shows the dialog both with and
            // without that section.
            if (dark) preview.blockers = {"На велосипед есть действующая бронь"};
            ConfirmView view(preview);
            // This dialog is built directly and not opened over a host window, so the test gives
            // it a size.
            view.dialog->setFixedWidth(600);
            view.dialog->resize(600, 760);
            // The reason is too short on purpose, so that the error line is in the picture.
            transferType(view.child<QPlainTextEdit>("bike-identity-transfer-reason"), QStringLiteral("ок"));
            view.dialog->show();
            ASSERT_TRUE(nurv::testing::waitForWindowExposed(view.dialog.get()));
            EXPECT_TRUE(testing::saveScreenshot(*view.dialog, QStringLiteral("bike_identity_confirm") + suffix));
        }
        {
            // The source is not in the list this time, so its first point is the one already
            // chosen in the picture.
            InventoryPointTransferDialog dialog(kViewTarget, RentalPoint{1, "Набережная", "p-1"},
                                                {{2, "Парк", "p-2"}, {3, "Вокзал", "p-3"}}, &window);
            transferType(dialog.findChild<QLineEdit*>(QStringLiteral("inventory-point-transfer-reason")),
                         QStringLiteral("пополнение точки"));
            dialog.show();
            ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
            EXPECT_TRUE(testing::saveScreenshot(dialog, QStringLiteral("inventory_point_transfer") + suffix));
        }
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
