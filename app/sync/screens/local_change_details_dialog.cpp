/*
 * Puts together the details dialog of one change in two stages. The free functions build the
 * title, icon, line grid and buttons first, because the base class takes them as a finished
 * BrandedDialogParts in its constructor call. The constructor body then finds the two buttons
 * again by object name and connects them. showLocalChangeDetails creates the dialog, makes it
 * window modal and shows it without blocking the caller.
 */
#include "sync/screens/local_change_details_dialog.h"

#include "core/base/text.h"
#include "sync/journal/local_change_texts.h"
#include "sync/screens/local_change_copy.h"
#include "sync/screens/sync_sign_icons.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace nurv {

namespace {

// Lays the detail lines out as a two-column grid, label left and value right. Object names carry
// the row number from 0, so the second line's value is "local_change_detail_value_1". The widget
// is returned without a parent and has to be taken over through the dialog parts.
QWidget* detailLinesWidget(const LocalChangeEntry& entry) {
    auto* lines = new QWidget;
    lines->setObjectName(QStringLiteral("local_change_detail_lines"));
    auto* grid = new QGridLayout(lines);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    const AppColors& colors = currentAppColors();
    int row = 0;
    for (const DetailLine& line : localChangeDetailLines(entry)) {
        auto* label = new QLabel(toQString(line.label));
        label->setObjectName(QStringLiteral("local_change_detail_label_%1").arg(row));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textMuted.name()));
        auto* value = new QLabel(toQString(line.value));
        value->setObjectName(QStringLiteral("local_change_detail_value_%1").arg(row));
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setStyleSheet(line.emphasized ? QStringLiteral("color: %1; font-weight: 600;").arg(colors.danger.name())
                                             : QStringLiteral("color: %1;").arg(colors.text.name()));
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(value, row, 1);
        ++row;
    }
    // The value column takes the spare width; labels keep their natural width and long values wrap
    // in the rest.
    grid->setColumnStretch(1, 1);
    return lines;
}

BrandedDialogParts detailsDialogParts(const LocalChangeEntry& entry) {
    QPushButton* copy = makeAppButton(toQString(kLocalChangeCopyActionLabel),
                                      QStringLiteral("local_change_details_copy"), AppButtonLook::outlined);
    QPushButton* close = makeAppButton(toQString(kLocalChangeDetailsCloseLabel),
                                       QStringLiteral("local_change_details_close"), AppButtonLook::filled);
    BrandedDialogParts parts;
    parts.title = toQString(kLocalChangeDetailsTitle);
    parts.icon = syncSignIcon(SyncSign::receipt, currentAppColors().primary, 24);
    parts.content = detailLinesWidget(entry);
    parts.actions = {copy, close};
    return parts;
}

}  // namespace

LocalChangeDetailsDialog::LocalChangeDetailsDialog(const LocalChangeEntry& entry, QWidget* parent)
    : BrandedDialog(detailsDialogParts(entry), parent) {
    setObjectName(QStringLiteral("local_change_details_dialog"));
    setWindowTitle(toQString(kLocalChangeDetailsTitle));
    setAttribute(Qt::WA_DeleteOnClose);
    // The names must equal those given in detailsDialogParts, and the lookup relies on the base
    // constructor having placed the buttons under this dialog.
    auto* copy = findChild<QPushButton*>(QStringLiteral("local_change_details_copy"));
    auto* close = findChild<QPushButton*>(QStringLiteral("local_change_details_close"));
    // The entry is captured by value: the reference passed in may point into a list that is
    // replaced while the dialog is still open.
    connect(copy, &QPushButton::clicked, this, [this, entry] { copyLocalChangeEntry(this, entry); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// A null context gives a dialog without a parent. The returned pointer is valid only until the
// dialog closes, so a caller that keeps it needs a QPointer.
LocalChangeDetailsDialog* showLocalChangeDetails(QWidget* context, const LocalChangeEntry& entry) {
    auto* dialog = new LocalChangeDetailsDialog(entry, context != nullptr ? context->window() : nullptr);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    return dialog;
}

}  // namespace nurv
