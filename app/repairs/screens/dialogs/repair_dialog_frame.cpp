#include "repairs/screens/dialogs/repair_dialog_frame.h"

#include "ui/controls/app_buttons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

// The rouble sign before the cash choice; the others read by their words.
QString choiceGlyph(const std::string& icon) { return icon == "payments" ? QStringLiteral("₽") : QString(); }

}  // namespace

RepairDialogFrame makeRepairDialogFrame(QWidget* context, const QString& key, const QString& title, int contentWidth) {
    const AppColors& colors = currentAppColors();
    auto* dialog = new QDialog(context == nullptr ? nullptr : context->window());
    dialog->setObjectName(key);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    // The theme's fields and buttons, and an edge of its own: the dialog is
    // a window of its own.
    applyActiveTheme(dialog);
    dialog->setStyleSheet(dialog->styleSheet() +
                          QStringLiteral("QDialog#%1 { background: %2; border: 1px solid %3; } QLabel { color: %4; }")
                              .arg(key, colors.surface.name(), colors.borderStrong.name(), colors.text.name()));
    auto* outer = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(key + QStringLiteral("-title"));
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800;"));
    outer->addWidget(heading);
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The room beside the body (its scroll bar's) shows the dialog's own
    // colour, not the viewport's (a light strip in the dark theme).
    scroll->viewport()->setAutoFillBackground(false);
    scroll->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* content = new QWidget(scroll);
    content->setObjectName(key + QStringLiteral("-content"));
    content->setFixedWidth(contentWidth);
    content->setStyleSheet(QStringLiteral("background: %1;").arg(colors.surface.name()));
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(content);
    scroll->setMinimumWidth(contentWidth + 4);
    outer->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    outer->addLayout(buttons);
    return RepairDialogFrame{dialog, body, buttons, scroll, content};
}

namespace {

// The body shows whole up to 560 pixels; beyond that it scrolls.
void fitRepairDialogBody(QDialog* dialog, QScrollArea* scroll, QWidget* content) {
    content->adjustSize();
    const int wanted = content->heightForWidth(content->width());
    const int height = std::min(wanted > 0 ? wanted : content->sizeHint().height(), 560);
    if (scroll->minimumHeight() == height) return;
    scroll->setMinimumHeight(height);
    dialog->adjustSize();
}

}  // namespace

void openRepairDialogFrame(const RepairDialogFrame& frame) {
    fitRepairDialogBody(frame.dialog, frame.scroll, frame.content);
    frame.dialog->open();
    // Measured again once shown: the window's fonts and the theme's buttons
    // (higher than their own look) are what the body is laid out in then;
    // measured before alone, the body scrolled.
    QPointer<QDialog> dialog(frame.dialog);
    QPointer<QScrollArea> scroll(frame.scroll);
    QPointer<QWidget> content(frame.content);
    QTimer::singleShot(0, frame.dialog, [dialog, scroll, content] {
        if (!dialog.isNull() && !scroll.isNull() && !content.isNull())
            fitRepairDialogBody(dialog.data(), scroll.data(), content.data());
    });
}

QLabel* repairDialogText(const std::string& text, QWidget* parent, bool bold) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QLabel* repairDialogError(const QString& key, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().danger.name()));
    label->hide();
    return label;
}

void setRepairDialogError(QLabel* label, const std::string& text) {
    label->setText(QString::fromStdString(text));
    label->setVisible(!text.empty());
}

QWidget* repairMethodChips(const std::vector<RepairMoneyChoice>& choices, const std::string& selected,
                           const QString& keyPrefix, const std::function<void(const std::string&)>& chosen,
                           QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(keyPrefix + QStringLiteral("chips"));
    // The chips wrap onto a second row when the dialog is too narrow.
    auto* layout = new WrapLayout(row, 8);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const RepairMoneyChoice& choice : choices) {
        const QString glyph = choiceGlyph(choice.icon);
        const QString text =
            (glyph.isEmpty() ? QString() : glyph + QStringLiteral("  ")) + QString::fromStdString(choice.label);
        QPushButton* chip =
            makeAppButton(text, keyPrefix + QString::fromStdString(choice.code), AppButtonLook::outlined, row);
        chip->setCheckable(true);
        chip->setProperty("repairChoiceCode", QString::fromStdString(choice.code));
        const std::string code = choice.code;
        QObject::connect(chip, &QPushButton::clicked, row, [row, chosen, code] {
            selectRepairMethodChip(row, code);
            if (chosen) chosen(code);
        });
        layout->addWidget(chip);
    }
    selectRepairMethodChip(row, selected);
    return row;
}

void selectRepairMethodChip(QWidget* chips, const std::string& code) {
    for (QPushButton* chip : chips->findChildren<QPushButton*>()) {
        const bool on = chip->property("repairChoiceCode").toString().toStdString() == code;
        chip->setChecked(on);
        setAppButtonLook(chip, on ? AppButtonLook::filled : AppButtonLook::outlined);
    }
}

}  // namespace nurv
