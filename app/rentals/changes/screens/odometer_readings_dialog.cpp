/*
 * Asks for odometer readings per item and returns them as JSON to an awaiting caller. The typed
 * texts live in state_: edits write into it, and refresh() works out the error lines from it
 * again. submit() turns the state into readings and closes the dialog only when that succeeds.
 * showOdometerReadingsDialog wraps opening, waiting, reading the result and deleting the dialog
 * into one coroutine.
 */
#include "rentals/changes/screens/odometer_readings_dialog.h"

#include "core/base/text.h"
#include "rentals/changes/screens/change_dialog_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QCoroSignal>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

// The widgets the base frame needs before the dialog itself exists: the public constructor builds
// them and delegates to the private one, which passes the frame to BrandedDialog and connects the
// buttons.
struct OdometerReadingsDialog::Parts {
    BrandedDialogParts frame;
    QVBoxLayout* column = nullptr;
    QPushButton* back = nullptr;
    QPushButton* submit = nullptr;
};

namespace {

OdometerReadingsDialog::Parts odometerDialogParts(bool returnMode) {
    OdometerReadingsDialog::Parts parts;
    // Besides returning the area, this call sets parts.column, the layout the constructor fills
    // with the item fields.
    QScrollArea* area = changeDialogScrollArea(QStringLiteral("odometer-scroll"), parts.column);
    parts.back = makeAppButton(QStringLiteral("Назад"), QStringLiteral("odometer-back"), AppButtonLook::text);
    parts.submit =
        makeAppButton(QStringLiteral("Продолжить"), QStringLiteral("odometer-continue"), AppButtonLook::filled);
    parts.frame =
        BrandedDialogParts{returnMode ? QStringLiteral("Одометр при возврате") : QStringLiteral("Одометр при выдаче"),
                           QString(),
                           appDocumentIcon(),
                           area,
                           {parts.back, parts.submit},
                           std::nullopt};
    return parts;
}

QLabel* odometerFieldError(const QString& name) {
    QLabel* error = changeDialogTextLine(QString(), name);
    // Appended to the label's own style sheet, since setting the colour alone would drop the text
    // style it was made with.
    error->setStyleSheet(error->styleSheet() + QStringLiteral(" color: %1;").arg(currentAppColors().danger.name()));
    error->hide();
    return error;
}

void showOdometerError(QLabel* label, const std::optional<std::string>& error) {
    label->setText(error ? toQString(*error) : QString());
    label->setVisible(error.has_value());
}

}  // namespace

OdometerReadingsDialog::OdometerReadingsDialog(Json items, bool returnMode, QWidget* parent)
    : OdometerReadingsDialog(initOdometerReadingsForm(odometerEntriesOf(items), returnMode),
                             odometerDialogParts(returnMode), parent) {}

OdometerReadingsDialog::OdometerReadingsDialog(OdometerReadingsFormState state, Parts parts, QWidget* parent)
    : BrandedDialog(parts.frame, parent), state_(std::move(state)) {
    setObjectName(QStringLiteral("odometer-readings-dialog"));
    setWindowTitle(parts.frame.title);
    setModal(true);
    // Without a parent there is no window to measure, so the width used is the maximum of 460 plus
    // the edge on both sides. The result is capped at 460 either way.
    const int windowWidth =
        parent != nullptr ? parent->window()->width() : kOdometerDialogMaxWidth + 2 * kBrandedDialogEdge;
    setFixedWidth(std::min(kOdometerDialogMaxWidth, widthFor(windowWidth)));
    setMaximumHeight(kOdometerDialogMaxHeight);
    QVBoxLayout* column = parts.column;
    column->addWidget(changeDialogTextLine(
        QStringLiteral("Укажи фактическое показание в километрах. Если показание неизвестно или одометра нет, оставь "
                       "поле пустым — это не будет считаться нулевым пробегом."),
        QStringLiteral("odometer-note"), true));
    for (const OdometerEntry& entry : state_.entries) {
        const QString key = toQString(entry.itemId);
        column->addSpacing(8);
        column->addWidget(
            changeDialogTextLine(toQString(entry.label), QStringLiteral("odometer-label-") + key, false, true));
        column->addWidget(changeDialogTextLine(QStringLiteral("При выдаче, км"),
                                               QStringLiteral("odometer-start-caption-") + key, true));
        auto* start = new QLineEdit(toQString(state_.startTexts[entry.itemId]));
        start->setObjectName(QStringLiteral("odometer-start-") + key);
        // A reading recorded at issue cannot be edited, so its text in state_ stays as the form
        // set it, yet refresh() still checks it.
        start->setReadOnly(entry.startKm.has_value());
        start->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Copied because the handlers below run long after the loop variable is gone.
        const std::string id = entry.itemId;
        connect(start, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            state_.startTexts[id] = toStdString(text);
            refresh();
        });
        column->addWidget(start);
        // refresh() finds the label by item id, so it must be in the map before the first refresh.
        // Item ids have to differ: a repeated one would replace the earlier label and share its
        // text.
        startErrors_[id] = odometerFieldError(QStringLiteral("odometer-start-error-") + key);
        column->addWidget(startErrors_[id]);
        // An issue has no end field, and endErrors_ stays empty; refresh() tests the same flag
        // before it touches that map.
        if (!state_.returnMode) continue;
        column->addWidget(changeDialogTextLine(QStringLiteral("При возврате, км"),
                                               QStringLiteral("odometer-end-caption-") + key, true));
        auto* end = new QLineEdit;
        end->setObjectName(QStringLiteral("odometer-end-") + key);
        end->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(end, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            state_.endTexts[id] = toStdString(text);
            refresh();
        });
        column->addWidget(end);
        endErrors_[id] = odometerFieldError(QStringLiteral("odometer-end-error-") + key);
        column->addWidget(endErrors_[id]);
    }
    column->addStretch(1);
    connect(parts.back, &QPushButton::clicked, this, &QDialog::reject);
    connect(parts.submit, &QPushButton::clicked, this, &OdometerReadingsDialog::submit);
    refresh();
}

// Rechecks every item on each edit, because the end reading is judged against the start text:
// changing the start can raise or clear the error below the end field.
void OdometerReadingsDialog::refresh() {
    for (const OdometerEntry& entry : state_.entries) {
        const std::string& start = state_.startTexts[entry.itemId];
        showOdometerError(startErrors_[entry.itemId], odometerStartError(start));
        if (state_.returnMode) {
            showOdometerError(endErrors_[entry.itemId], odometerEndError(start, state_.endTexts[entry.itemId]));
        }
    }
}

void OdometerReadingsDialog::submit() {
    refresh();
    std::optional<Json> readings = odometerFormReadings(state_);
    // No readings means the form is not valid yet; the dialog stays open with the errors just
    // shown.
    if (!readings) return;
    // Stored before accept(), which emits finished and so lets the waiting coroutine read the
    // result.
    readings_ = std::move(readings);
    accept();
}

QCoro::Task<std::optional<Json>> showOdometerReadingsDialog(QPointer<QWidget> context, Json items, bool returnMode) {
    if (context.isNull()) co_return std::nullopt;
    QPointer<OdometerReadingsDialog> dialog =
        new OdometerReadingsDialog(std::move(items), returnMode, context->window());
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The parent window may have deleted the dialog during the wait; the QPointer is then null.
    if (!dialog) co_return std::nullopt;
    // Copied out while the dialog still exists. After a reject the member was never set, so the
    // copy is empty.
    std::optional<Json> readings = dialog->readings();
    // Deleted later because this code may be running from the dialog's own finished signal, where
    // a direct delete would destroy the sender.
    dialog->deleteLater();
    co_return readings;
}

}  // namespace nurv
