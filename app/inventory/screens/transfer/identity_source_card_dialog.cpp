/*
 * Asks for the digits of an old sticker and looks for the matching card among the candidates it
 * was given, without contacting a server itself. Each edit runs refreshMatch, which recomputes the
 * match, rebuilds the result area and switches the continue button. The button copies the match
 * into the answer and closes the dialog; the awaiting coroutine then reads that answer. Until then
 * the match is provisional, and a cancelled dialog has no answer.
 */
#include "inventory/screens/transfer/identity_source_card_dialog.h"

#include "core/base/text.h"
#include "core/text/inventory_number.h"
#include "inventory/screens/transfer/transfer_dialog_parts.h"
#include "inventory/transfer/bike_identity_transfer_rules.h"
#include "rentals/screens/selection/inventory_multi_picker_state.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/dialogs/wrapped_text_fit.h"
#include "ui/theme/app_colors.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

namespace nurv {

// The point name is trimmed before the empty test, so a name made only of spaces also gets the
// substitute text.
std::string identitySourceCardLine(const InventoryItemRecord& card) {
    const std::string point = trimText(card.point_name);
    return bikeStatusLabel(card) + " · " + (point.empty() ? std::string("точка не указана") : point) + " · инв. № " +
           formatInventoryNumber(card.inventory_number);
}

std::string identityTargetImpactText(const InventoryItemRecord& target) {
    return trimText(target.name) + " · № " + formatInventoryNumber(target.inventory_number);
}

// The arguments are moved into the members first, so the body has to read target_ and candidates_;
// the parameters are already emptied.
IdentitySourceCardDialog::IdentitySourceCardDialog(InventoryItemRecord target,
                                                   std::vector<InventoryItemRecord> candidates, QWidget* parent)
    : QDialog(parent), target_(std::move(target)), candidates_(std::move(candidates)) {
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("bike-identity-source-dialog"));
    setWindowTitle(QStringLiteral("Перенести номер и QR"));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog#bike-identity-source-dialog { background: %1; }").arg(colors.surface.name()));
    // The 48 covers the column's side margins of 24 each, so 588 is requested for 540 of content.
    // The width is computed from the parent now and fixed only after the content is in place.
    const int width = static_cast<int>(std::lround(fitDialogWidth(parent, kIdentitySourceDialogWidth + 48)));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    column->addWidget(transferDialogHeader(TransferIconShape::qr, QStringLiteral("Перенести номер и QR"), this));
    column->addWidget(transferLabel(
        QStringLiteral("Напечатанная наклейка содержит постоянный QR-код карточки, а не только цифру. Поэтому NURV "
                       "перенесёт на новый велосипед сразу инвентарный номер и QR."),
        colors.textSecondary, 13, false, this));
    column->addWidget(new PreviewImpactLine(QStringLiteral("Новый велосипед"),
                                            toQString(identityTargetImpactText(target_)),
                                            QStringLiteral("bike-identity-source-target"), this));

    column->addWidget(
        transferLabel(QStringLiteral("Номер проданного или списанного велосипеда"), colors.text, 13, true, this));
    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("bike-identity-source-number"));
    number_->setPlaceholderText(QStringLiteral("Например, 042"));
    number_->setAccessibleName(QStringLiteral("Номер проданного или списанного велосипеда"));
    // Digits only: letters cannot be typed.
    number_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), number_));
    number_->setMinimumHeight(40);
    number_->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; "
                       "padding: 0 12px; } QLineEdit:focus { border-color: %4; }")
            .arg(colors.fieldFill.name(), colors.text.name(), colors.borderStrong.name(), colors.primary.name()));
    column->addWidget(number_);
    // Counts the whole candidate list, not the matches, so it stays the same while the user types.
    QLabel* help = transferLabel(QStringLiteral("Доступно проданных и списанных карточек: %1").arg(candidates_.size()),
                                 colors.textMuted, 12, false, this);
    help->setObjectName(QStringLiteral("bike-identity-source-help"));
    column->addWidget(help);

    // The result gets a widget and layout of its own, so refreshMatch can empty it without
    // touching the rest of the column.
    auto* result = new QWidget(this);
    result_ = new QVBoxLayout(result);
    result_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(result);
    column->addStretch(1);

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("bike-identity-source-cancel"),
                                        AppButtonLook::outlined, this);
    // Rejecting leaves answer_ empty, which the caller sees as no card chosen.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    continue_ = makeAppButton(QStringLiteral("Проверить на сервере"), QStringLiteral("bike-identity-source-continue"),
                              AppButtonLook::filled, this);
    setAppButtonIcon(continue_, transferIcon(TransferIconShape::check, colors.onPrimary), AppButtonLook::filled);
    // The answer is stored before accept(), because accept() emits finished and the waiting
    // coroutine reads the answer after that signal.
    connect(continue_, &QPushButton::clicked, this, [this] {
        if (!match_) return;
        answer_ = match_;
        accept();
    });
    actions->addWidget(continue_);
    column->addLayout(actions);

    connect(number_, &QLineEdit::textChanged, this, [this] { refreshMatch(); });
    // The first run sets the opening hint and disables the button. It must come after result_ and
    // continue_ are created, since it uses both.
    refreshMatch();
    setFixedWidth(width);
}

// Shows one of three results: a hint for an empty field, a warning for digits without a match, or
// the found card. The match is replaced first, so a card found for earlier digits cannot stay
// selected.
void IdentitySourceCardDialog::refreshMatch() {
    const AppColors& colors = currentAppColors();
    match_ = matchIdentitySourceCard(toStdString(number_->text()), target_, candidates_);
    // takeAt hands over the layout item but not its widget, so each is disposed of separately. The
    // widget goes by deleteLater and still exists for a while: hiding it keeps it off the screen,
    // and clearing its name keeps a search by object name from finding it. Typing 4 and then 42
    // with no match would otherwise leave two labels named as not found.
    while (QLayoutItem* item = result_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setObjectName(QString());
            widget->deleteLater();
        }
        delete item;
    }
    // New labels are made as children of the result widget, which then owns them.
    QWidget* holder = result_->parentWidget();
    // Tested before the match, so an empty field asks for digits and is not reported as a failed
    // search.
    if (trimText(toStdString(number_->text())).empty()) {
        QLabel* hint = transferLabel(toQString(kIdentitySourceEmptyText), colors.textMuted, 13, false, holder);
        hint->setObjectName(QStringLiteral("bike-identity-source-hint"));
        result_->addWidget(hint);
    } else if (!match_) {
        QLabel* missing = transferLabel(toQString(kIdentitySourceNotFoundText), colors.warning, 13, true, holder);
        missing->setObjectName(QStringLiteral("bike-identity-source-not-found"));
        result_->addWidget(missing);
    } else {
        QVBoxLayout* box = nullptr;
        // The call returns the outer box and puts its inner layout into box; the labels go into
        // the inner layout and the box into the result area.
        QWidget* found =
            transferBox(TransferBoxTone::accent, QStringLiteral("bike-identity-source-found"), holder, &box);
        const std::string name = trimText(match_->name);
        QLabel* title =
            transferLabel(toQString(name.empty() ? std::string("Без названия") : name), colors.text, 15, true, found);
        title->setObjectName(QStringLiteral("bike-identity-source-found-name"));
        // The label's font is changed on a copy, so it has to be set back to take effect.
        QFont heavy = title->font();
        heavy.setWeight(QFont::Black);
        title->setFont(heavy);
        box->addWidget(title);
        QLabel* line =
            transferLabel(toQString(identitySourceCardLine(*match_)), colors.textSecondary, 13, false, found);
        line->setObjectName(QStringLiteral("bike-identity-source-found-line"));
        box->addWidget(line);
        result_->addWidget(found);
    }
    // The button follows the match exactly: one more digit that breaks the match disables it
    // again.
    continue_->setEnabled(match_.has_value());
}

QCoro::Task<std::optional<InventoryItemRecord>> showIdentitySourceCardDialog(
    QPointer<QWidget> parent, InventoryItemRecord target, std::vector<InventoryItemRecord> candidates) {
    // The parent may have been destroyed before the coroutine got here; there is then no window to
    // open over.
    if (parent.isNull()) co_return std::nullopt;
    // The parent's window owns the dialog and can destroy it during the wait, so the dialog is
    // held by a guarded pointer.
    QPointer<IdentitySourceCardDialog> dialog =
        new IdentitySourceCardDialog(std::move(target), std::move(candidates), parent->window());
    fitDialogToWrappedText(dialog);
    // open() returns at once and the event loop keeps running. The wait ends on finished, which
    // both accepting and rejecting emit.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog.isNull()) co_return std::nullopt;
    // The answer is copied out before the dialog is given up. deleteLater is used because this
    // code may still be running inside the dialog's own signal.
    std::optional<InventoryItemRecord> answer = dialog->answer();
    dialog->deleteLater();
    co_return answer;
}

}  // namespace nurv
