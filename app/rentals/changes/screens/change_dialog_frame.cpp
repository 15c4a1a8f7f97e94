/*
 * Builds the common frame of a change dialog and runs its shared behaviour. buildChangeDialogFrame
 * must come first, since the ChangeDialog constructor passes the finished frame to its base and
 * keeps the submit button and scroll area from it. Subclasses then fill the column and report
 * through showMissing what still blocks confirmation.
 */
#include "rentals/changes/screens/change_dialog_frame.h"

#include "rentals/changes/screens/change_dialog_parts.h"
#include "ui/controls/app_buttons.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

ChangeDialogFrame buildChangeDialogFrame(const QString& prefix, const QString& title, const QIcon& icon,
                                         const QString& submitText) {
    ChangeDialogFrame parts;
    QScrollArea* area = changeDialogScrollArea(prefix + QStringLiteral("-scroll"), parts.column, true);
    parts.scroll = area;
    parts.cancel = makeAppButton(QStringLiteral("Отмена"), prefix + QStringLiteral("-cancel"), AppButtonLook::text);
    parts.submit = makeAppButton(submitText, prefix + QStringLiteral("-submit"), AppButtonLook::filled);
    parts.frame = BrandedDialogParts{title, QString(), icon, area, {parts.cancel, parts.submit}, std::nullopt};
    return parts;
}

ChangeDialog::ChangeDialog(const ChangeDialogFrame& parts, const QString& objectName, const QString& missingName,
                           int maxWidth, QWidget* parent)
    : BrandedDialog(parts.frame, parent), submit_(parts.submit), scroll_(parts.scroll) {
    setObjectName(objectName);
    setWindowTitle(parts.frame.title);
    setModal(true);
    // Without a parent there is no window to measure, so the maximum width plus an edge on both
    // sides takes its place.
    const int windowWidth = parent != nullptr ? parent->window()->width() : maxWidth + 2 * kBrandedDialogEdge;
    setFixedWidth(std::min(maxWidth, widthFor(windowWidth)));
    if (const QScreen* screen = QApplication::primaryScreen())
        setMaximumHeight(static_cast<int>(screen->availableGeometry().height() * 0.9));
    missing_ = changeDialogTextLine(QString(), missingName, true);
    missing_->setAlignment(Qt::AlignRight);
    // Appended after the base has laid out the frame, which puts the line below the buttons.
    layout()->addWidget(missing_);
    connect(parts.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(parts.submit, &QPushButton::clicked, this, [this] { submit(); });
}

void ChangeDialog::showMissing(const std::string& text) {
    const QString line = QString::fromStdString(text);
    submit_->setEnabled(line.isEmpty());
    missing_->setText(line);
    missing_->setVisible(!line.isEmpty());
    // The area's size hint depends on its content, so the cached one is dropped before the dialog
    // measures itself.
    scroll_->updateGeometry();
    growToContent();
}

bool cutPlainTextToLimit(QPlainTextEdit* field, int limit) {
    QString text = field->toPlainText();
    if (text.size() <= limit) return false;
    text.truncate(limit);
    // setPlainText emits textChanged at once, so the caller's handler runs again, nested, with the
    // cut text before this returns true; the outer run should then stop.
    field->setPlainText(text);
    return true;
}

}  // namespace nurv
