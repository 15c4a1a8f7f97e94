/*
 * Builds a column of title, message box and button row whose child widgets all belong to the
 * returned notice, so deleting the notice removes them with it. The two callbacks are copied into
 * the click handlers and may therefore outlive the caller's own copies. An empty callback is a
 * valid argument: it drops the choose button, or gives the close button its default behaviour.
 */
#include "rentals/screens/selection/tariff_check_dialog.h"

#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

QWidget* buildTariffCheckDialog(const QString& message, std::function<void()> chooseInventory,
                                std::function<void()> close, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* notice = new QWidget(parent);
    notice->setObjectName(QStringLiteral("tariffCheckNotice"));
    auto* column = new QVBoxLayout(notice);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    auto* title = new QLabel(QString::fromUtf8(kTariffCheckTitle), notice);
    title->setObjectName(QStringLiteral("tariffCheckTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors.text.name()));
    column->addWidget(title);

    auto* text = new QLabel(message, notice);
    text->setObjectName(QStringLiteral("tariffCheckMessage"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 10px; "
                                       "padding: 12px;")
                            .arg(colors.text.name(), colors.warningTint.name(), colors.warning.name()));
    column->addWidget(text);
    column->addStretch(1);

    // Created without a parent; addLayout below hands it over to the column.
    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    actions->addStretch(1);
    QPushButton* closeButton =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("tariffCheckClose"), AppButtonLook::outlined, notice);
    actions->addWidget(closeButton);
    if (chooseInventory) {
        QPushButton* choose =
            makeAppButton(QStringLiteral("Выбрать инвентарь"), QStringLiteral("tariffCheckChooseInventory"),
                          AppButtonLook::filled, notice);
        // The click runs the action and nothing else, so the dialog stays open unless the action
        // closes it.
        QObject::connect(choose, &QPushButton::clicked, notice, [chooseInventory] { chooseInventory(); });
        actions->addWidget(choose);
    }
    column->addLayout(actions);

    QObject::connect(closeButton, &QPushButton::clicked, notice, [notice, close] {
        if (close) {
            close();
            return;
        }
        // The parents are walked at the time of the click, so the notice may be placed in its
        // dialog after it was built. The nearest enclosing dialog is the one rejected; with no
        // dialog above, the click does nothing.
        for (QWidget* w = notice->parentWidget(); w; w = w->parentWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(w)) {
                dialog->done(QDialog::Rejected);
                return;
            }
        }
    });
    return notice;
}

}  // namespace nurv
