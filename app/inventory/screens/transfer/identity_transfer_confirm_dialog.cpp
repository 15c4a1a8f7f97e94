/*
 * Shows the server's preview of a number and QR exchange and collects a reason and a typed
 * confirmation before the transfer may go on. The content is a plain widget that reports its
 * result through the finish callback, with a confirmation on submit and nothing on cancel. Each
 * edit runs refresh, which limits the reason, copies both fields into shared texts, shows the
 * reason's error and updates the submit button. The coroutine at the end creates those texts and
 * hands the widget to the dialog scope that clears them.
 */
#include "inventory/screens/transfer/identity_transfer_confirm_dialog.h"

#include "core/base/text.h"
#include "core/text/inventory_number.h"
#include "inventory/screens/transfer/transfer_dialog_parts.h"
#include "inventory/transfer/bike_identity_transfer_rules.h"
#include "shell/screens/dialog_controller_scope.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cmath>

namespace nurv {

namespace {

QString confirmPadded(std::optional<std::int64_t> number) { return toQString(formatInventoryNumber(number)); }

// Starts from the bold transfer label and raises the weight to Black; the font is a copy and has
// to be set back.
QLabel* confirmHeavyLabel(const QString& text, const QColor& color, QWidget* parent) {
    QLabel* label = transferLabel(text, color, 14, true, parent);
    QFont font = label->font();
    font.setWeight(QFont::Black);
    label->setFont(font);
    return label;
}

}  // namespace

// Uses the preview's own inventoryNumber, the one that moves, together with the target's name. The
// target's present number is a different field, shown on its own line of the dialog.
std::string identityTransferStickerText(const NumberTransferPreview& preview) {
    return "После переноса уже распечатанная наклейка № " + formatInventoryNumber(preview.inventoryNumber) +
           " будет открывать карточку «" + preview.target.name +
           "». Номер и QR новой карточки перейдут на старый велосипед.";
}

// The general warning always comes first, so the list is never empty. The server's notice adds up
// to two lines: a notice with version 2.1 and an empty message gives two lines in all, and no
// notice gives one.
std::vector<std::string> identityScannerWarningLines(const NumberTransferPreview& preview) {
    std::vector<std::string> lines{
        "Перед переносом обновите Android-приложение на всех устройствах, которые сканируют инвентарь. Старый "
        "сканер может открыть прежнюю карточку."};
    if (preview.scannerNotice) {
        if (preview.scannerNotice->minimumAndroidVersion)
            lines.push_back("Минимальная версия по данным сервера: " + *preview.scannerNotice->minimumAndroidVersion +
                            ".");
        if (!preview.scannerNotice->message.empty()) lines.push_back(preview.scannerNotice->message);
    }
    return lines;
}

// The preview, texts and callback are moved into members, so the body reads preview_ and not the
// parameter. The finish callback must be set, because both buttons call it without a test.
IdentityTransferConfirmDialog::IdentityTransferConfirmDialog(NumberTransferPreview preview,
                                                             std::shared_ptr<IdentityTransferFieldTexts> texts,
                                                             Finish finish, QWidget* parent)
    : QWidget(parent), preview_(std::move(preview)), texts_(std::move(texts)), finish_(std::move(finish)) {
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("bike-identity-transfer-confirm"));
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the surface colour below would not appear.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#bike-identity-transfer-confirm { background: %1; }").arg(colors.surface.name()));
    const QString n = confirmPadded(preview_.inventoryNumber);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(12);
    outer->addWidget(
        transferDialogHeader(TransferIconShape::qr, QStringLiteral("Подтвердите перенос номера и QR"), this));

    // Only the body scrolls. The header and the buttons sit in the outer layout, so a long list of
    // warnings cannot push the buttons out of view.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("bike-identity-transfer-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The scroll area, its viewport and the body are each made see-through, so the dialog's
    // surface colour shows behind the text.
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("bike-identity-transfer-body"));
    // The selector names this one widget, so the transparent background does not spread to the
    // fields and boxes inside it.
    body->setStyleSheet(QStringLiteral("QWidget#bike-identity-transfer-body { background: transparent; }"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);

    column->addWidget(transferLabel(QStringLiteral("Сервер атомарно обменяет инвентарные номера и QR-коды между двумя "
                                                   "карточками. Обычное редактирование номера не используется."),
                                    colors.textSecondary, 13, false, body));
    // The source is the old bike and the target the new one. Both lines show the numbers held
    // before the exchange.
    column->addWidget(new PreviewImpactLine(
        QStringLiteral("Старый велосипед"),
        toQString(preview_.source.name) + QStringLiteral(" · № ") + confirmPadded(preview_.source.inventoryNumber),
        QStringLiteral("bike-identity-transfer-source"), body));
    column->addWidget(new PreviewImpactLine(QStringLiteral("Новый велосипед"),
                                            toQString(preview_.target.name) + QStringLiteral(" · сейчас № ") +
                                                confirmPadded(preview_.target.inventoryNumber),
                                            QStringLiteral("bike-identity-transfer-target"), body));
    column->addWidget(new PreviewImpactLine(QStringLiteral("На новый велосипед перейдёт"),
                                            QStringLiteral("№ ") + n + QStringLiteral(" и напечатанный QR"),
                                            QStringLiteral("bike-identity-transfer-moves"), body));

    // transferBox returns the box and fills in this pointer with its inner layout, so it must be
    // called before anything is added. The same pattern serves the two warning boxes below.
    QVBoxLayout* accent = nullptr;
    QWidget* sticker =
        transferBox(TransferBoxTone::accent, QStringLiteral("bike-identity-transfer-sticker"), body, &accent);
    accent->addWidget(transferLabel(toQString(identityTransferStickerText(preview_)), colors.text, 13, true, sticker));
    column->addWidget(sticker);

    QVBoxLayout* warning = nullptr;
    QWidget* scanners =
        transferBox(TransferBoxTone::warning, QStringLiteral("bike-identity-transfer-scanners"), body, &warning);
    warning->addWidget(confirmHeavyLabel(QStringLiteral("Проверьте Android-сканеры"), colors.text, scanners));
    // Numbers the object names from 0, so the general warning is scanner_0 and the server's lines
    // follow. The heading is not numbered.
    int lineIndex = 0;
    for (const std::string& line : identityScannerWarningLines(preview_)) {
        QLabel* label = transferLabel(toQString(line), colors.textSecondary, 13, false, scanners);
        label->setObjectName(QStringLiteral("bike-identity-transfer-scanner_%1").arg(lineIndex++));
        warning->addWidget(label);
    }
    column->addWidget(scanners);

    // Warnings are shown for information and take no part in the submit check, unlike the blockers
    // below.
    for (std::size_t i = 0; i < preview_.warnings.size(); ++i) {
        QLabel* label = transferLabel(QStringLiteral("• ") + toQString(preview_.warnings[i]), colors.textSecondary, 13,
                                      false, body);
        label->setObjectName(QStringLiteral("bike-identity-transfer-warning_%1").arg(i));
        column->addWidget(label);
    }
    // The box is made only when there is a blocker; otherwise its heading would announce a refusal
    // with no reasons. The same emptiness test is passed to canSubmitIdentityTransfer in refresh
    // and in the submit handler.
    if (!preview_.blockers.empty()) {
        QVBoxLayout* blockers = nullptr;
        QWidget* refused =
            transferBox(TransferBoxTone::warning, QStringLiteral("bike-identity-transfer-blockers"), body, &blockers);
        blockers->addWidget(confirmHeavyLabel(QStringLiteral("Сервер запретил перенос:"), colors.text, refused));
        for (std::size_t i = 0; i < preview_.blockers.size(); ++i) {
            QLabel* label =
                transferLabel(QStringLiteral("• ") + toQString(preview_.blockers[i]), colors.text, 13, false, refused);
            label->setObjectName(QStringLiteral("bike-identity-transfer-blocker_%1").arg(i));
            blockers->addWidget(label);
        }
        column->addWidget(refused);
    }

    // Holds bare declarations without a selector, so each field can wrap them in the selector of
    // its own type.
    const QString fieldStyle =
        QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 10px; padding: 6px 10px;")
            .arg(colors.fieldFill.name(), colors.text.name(), colors.borderStrong.name());
    column->addWidget(transferLabel(QStringLiteral("Причина переноса"), colors.text, 13, true, body));
    reason_ = new QPlainTextEdit(body);
    reason_->setObjectName(QStringLiteral("bike-identity-transfer-reason"));
    reason_->setAccessibleName(QStringLiteral("Причина переноса"));
    reason_->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(fieldStyle));
    // The height follows the font: between two and four lines plus 20 pixels. With a line spacing
    // of 18 that is 56 to 92 pixels, and longer text scrolls inside the field.
    const int line = reason_->fontMetrics().lineSpacing();
    reason_->setMinimumHeight(line * 2 + 20);
    reason_->setMaximumHeight(line * 4 + 20);
    column->addWidget(reason_);
    // Created empty; refresh gives it a text and shows or hides it.
    reasonError_ = transferLabel(QString(), colors.danger, 12, false, body);
    reasonError_->setObjectName(QStringLiteral("bike-identity-transfer-reason-error"));
    column->addWidget(reasonError_);
    column->addWidget(
        transferLabel(QStringLiteral("От 3 до 1000 символов; попадёт в аудит"), colors.textMuted, 12, false, body));
    column->addWidget(
        transferLabel(QStringLiteral("Для подтверждения введите ПЕРЕНЕСТИ"), colors.text, 13, true, body));
    confirmation_ = new QLineEdit(body);
    confirmation_->setObjectName(QStringLiteral("bike-identity-transfer-confirmation"));
    confirmation_->setAccessibleName(QStringLiteral("Для подтверждения введите ПЕРЕНЕСТИ"));
    confirmation_->setMinimumHeight(40);
    confirmation_->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(fieldStyle));
    column->addWidget(confirmation_);
    column->addStretch(1);
    // The scroll area takes ownership of the body. The body's layout has to be set before this
    // call, or its content would not be shown.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("bike-identity-transfer-cancel"),
                                        AppButtonLook::outlined, this);
    // An empty result tells the waiting caller that nothing was confirmed.
    connect(cancel, &QPushButton::clicked, this, [this] { finish_(std::nullopt); });
    actions->addWidget(cancel);
    submit_ = makeAppButton(QStringLiteral("Перенести номер и QR"), QStringLiteral("bike-identity-transfer-submit"),
                            AppButtonLook::filled, this);
    setAppButtonIcon(submit_, transferIcon(TransferIconShape::swap, colors.onPrimary), AppButtonLook::filled);
    // The conditions are checked again on the current field texts, so the handler does not depend
    // on the button's state being up to date. Finishing comes last, and nothing after it touches
    // the widget.
    connect(submit_, &QPushButton::clicked, this, [this] {
        const std::string reason = toStdString(reason_->toPlainText());
        if (!canSubmitIdentityTransfer(!preview_.blockers.empty(), reason, toStdString(confirmation_->text()))) return;
        // The reason is trimmed only here, so "  bike sold " is handed on as "bike sold" while the
        // field keeps what was typed.
        finish_(NumberTransferConfirmation{trimText(reason)});
    });
    actions->addWidget(submit_);
    outer->addLayout(actions);

    connect(reason_, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    connect(confirmation_, &QLineEdit::textChanged, this, [this] { refresh(); });
    // Sets the first state of the button and error line. It uses both text fields, the error label
    // and the submit button, so it must stay after all of them are created.
    refresh();
}

void IdentityTransferConfirmDialog::refresh() {
    // The reason stops at 1000 characters.
    const QString text = reason_->toPlainText();
    // Covers pasted text as well as typing: a paste of 1200 characters keeps its first 1000. The
    // length is counted in QString units.
    if (text.size() > static_cast<qsizetype>(kIdentityTransferReasonMax)) {
        // setPlainText emits textChanged, which would call refresh again from within itself; the
        // blocker holds that signal back until the block ends.
        const QSignalBlocker blocker(reason_);
        reason_->setPlainText(text.left(static_cast<qsizetype>(kIdentityTransferReasonMax)));
        // Replacing the text puts the cursor at the start, so without this the next typed
        // character would land in front of the reason.
        reason_->moveCursor(QTextCursor::End);
    }
    // Read again after the cut, so the shared texts, the error and the button all work from the
    // shortened reason.
    const std::string reason = toStdString(reason_->toPlainText());
    const std::string confirmation = toStdString(confirmation_->text());
    // The shared texts are optional; without them the dialog works the same and only the copy is
    // skipped.
    if (texts_) *texts_ = IdentityTransferFieldTexts{reason, confirmation};
    const std::optional<std::string> error = identityTransferReasonError(reason);
    reasonError_->setText(error ? toQString(*error) : QString());
    // Hidden when there is no error, so the empty label takes no room in the column.
    reasonError_->setVisible(error.has_value());
    submit_->setEnabled(canSubmitIdentityTransfer(!preview_.blockers.empty(), reason, confirmation));
}

QCoro::Task<std::optional<NumberTransferConfirmation>> askBikeIdentityTransferConfirmation(
    QPointer<QWidget> context, NumberTransferPreview preview) {
    // With the context gone there is no window to show over, which counts as not confirmed.
    if (context.isNull()) co_return std::nullopt;
    // The two field texts belong to the dialog: its scope releases them.
    auto texts = std::make_shared<IdentityTransferFieldTexts>();
    // Each callback holds a share of the texts, so they still exist when the scope clears them,
    // even if the widget is already gone.
    std::vector<DialogController> controllers{[texts] { texts->reason.clear(); },
                                              [texts] { texts->confirmation.clear(); }};
    // The 48 is the outer layout's two side margins of 24. Measuring here, while the context is
    // known to exist, leaves the builder with a plain number and no need for the context.
    const int width = static_cast<int>(std::lround(fitDialogWidth(context, kIdentityConfirmDialogWidth + 48)));
    std::function<QWidget*(DialogFinish<NumberTransferConfirmation>)> builder =
        [preview, texts, width](DialogFinish<NumberTransferConfirmation> finish) -> QWidget* {
        // The builder keeps its own preview and passes a copy, so building does not use it up. The
        // widget is made without a parent and returned to the dialog code that called the builder.
        auto* content = new IdentityTransferConfirmDialog(preview, texts, std::move(finish));
        content->setFixedWidth(width);
        content->setMinimumHeight(560);
        return content;
    };
    co_return co_await showDialogOwningControllers<NumberTransferConfirmation>(std::move(builder), context,
                                                                               std::move(controllers), false);
}

}  // namespace nurv
