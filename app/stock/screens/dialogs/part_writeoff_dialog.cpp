/*
 * Builds the modal form that collects a write-off of one part: the quantity, one of two reasons, a
 * bike for the own-bike reason, and a description. Signals write the input into a state object,
 * helpers apply the rules to it, and refresh paints the outcome. The bike comes from a picker
 * passed in by the caller, which runs asynchronously while the dialog stays open. A successful
 * submit stores the request and closes the dialog; the coroutine at the end then returns it.
 */
#include "stock/screens/dialogs/part_writeoff_dialog.h"

#include "core/base/text.h"
#include "stock/screens/dialogs/stock_dialog_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace nurv {

namespace {

// The picker's answer is taken only while the dialog is still open.
QCoro::Task<void> pickBikeInto(QPointer<PartWriteOffDialog> dialog, OwnBikePicker pick,
                               std::optional<InventoryItemRecord> current,
                               std::function<void(InventoryItemRecord)> take) {
    // An unset picker makes the call do nothing. The arguments are taken by value, so they live in
    // the coroutine's frame and outlast the click handler that started it.
    if (!pick || dialog.isNull()) co_return;
    const QPointer<QWidget> parent(dialog.data());
    std::optional<InventoryItemRecord> chosen = co_await pick(parent, std::move(current));
    // The pointer alone isn't enough: a closed dialog still exists until its deferred deletion
    // runs, so visibility is checked too. A picker that returns no bike leaves the previous choice
    // as it was.
    if (dialog.isNull() || !dialog->isVisible() || !chosen) co_return;
    take(std::move(*chosen));
}

}  // namespace

PartWriteOffDialog::PartWriteOffDialog(PartStockRecord part, OwnBikePicker pickOwnBike, QWidget* parent)
    : QDialog(parent), state_(openPartWriteOffDialogState(std::move(part))), pickOwnBike_(std::move(pickOwnBike)) {
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("part-writeoff-dialog"));
    setWindowTitle(QStringLiteral("Списать запчасть"));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog#part-writeoff-dialog { background: %1; } QRadioButton { color: %2; }")
                      .arg(colors.surface.name(), colors.text.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(8);
    column->addWidget(stockDialogLabel(QStringLiteral("Списать запчасть"), colors.text, 18, true, this));
    // Refers to the part inside the state, since the parameter was moved from in the initialiser
    // list. The name and stock labels are filled once here; refresh doesn't touch them.
    const PartStockRecord& shown = state_.part;
    const std::string name = trimText(shown.name);
    QLabel* nameLabel =
        stockDialogLabel(toQString(name.empty() ? std::string("Без названия") : name), colors.text, 15, true, this);
    nameLabel->setObjectName(QStringLiteral("part-writeoff-name"));
    column->addWidget(nameLabel);
    const std::string point = trimText(shown.point_name);
    QLabel* stock = stockDialogLabel(toQString("Остаток: " + std::to_string(shown.quantity) +
                                               ". Точка: " + (point.empty() ? std::string("-") : point)),
                                     colors.textSecondary, 13, false, this);
    stock->setObjectName(QStringLiteral("part-writeoff-stock"));
    column->addWidget(stock);
    column->addWidget(stockDialogLabel(QStringLiteral("Количество"), colors.text, 13, true, this));
    quantity_ = stockDialogLine(QStringLiteral("part-writeoff-quantity"), QString(), this);
    quantity_->setText(toQString(state_.quantityInput));
    column->addWidget(quantity_);
    quantityError_ = makeFieldRefusalLine(QStringLiteral("part-writeoff-quantity-error"), this);
    keepFieldRefusalRoom(quantityError_);
    column->addWidget(quantityError_);

    // The same constant serves as the button's visible text and as the reason kind passed to
    // chooseReason, so rewording it changes both. The own-bike button works the same way.
    reject_ = new QRadioButton(QString::fromUtf8(kWriteOffReject), this);
    reject_->setObjectName(QStringLiteral("part-writeoff-reject"));
    column->addWidget(reject_);
    ownBike_ = new QRadioButton(QString::fromUtf8(kWriteOffOwnBike), this);
    ownBike_->setObjectName(QStringLiteral("part-writeoff-own-bike"));
    column->addWidget(ownBike_);
    bikeName_ = stockDialogLabel(QString(), colors.textSecondary, 12, false, this);
    bikeName_->setObjectName(QStringLiteral("part-writeoff-bike-name"));
    bikeName_->setContentsMargins(24, 0, 0, 0);
    column->addWidget(bikeName_);
    pickBike_ = makeAppButton(QString(), QStringLiteral("part-writeoff-pick-bike"), AppButtonLook::outlined, this);
    column->addWidget(pickBike_, 0, Qt::AlignLeft);
    column->addWidget(stockDialogLabel(QStringLiteral("Описание причины"), colors.text, 13, true, this));
    description_ = stockDialogText(QStringLiteral("part-writeoff-description"), 3, this);
    column->addWidget(description_);
    error_ = stockDialogLabel(QString(), colors.danger, 13, false, this);
    error_->setObjectName(QStringLiteral("part-writeoff-error"));
    column->addWidget(error_);

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("part-writeoff-cancel"), AppButtonLook::outlined, this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    QPushButton* submit =
        makeAppButton(QStringLiteral("Списать"), QStringLiteral("part-writeoff-submit"), AppButtonLook::filled, this);
    submit->setAutoDefault(false);
    connect(submit, &QPushButton::clicked, this, [this] { this->submit(); });
    actions->addWidget(submit);
    column->addLayout(actions);

    connect(quantity_, &QLineEdit::textChanged, this,
            [this](const QString& text) { state_.quantityInput = toStdString(text); });
    followStockQuantityRefusal(quantity_, quantityError_, error_, {&state_.errorText, &state_.quantityRefused},
                               [this] { return partWriteOffQuantityRefusal(state_); });
    connect(description_, &QPlainTextEdit::textChanged, this,
            [this] { state_.descriptionInput = toStdString(description_->toPlainText()); });
    // clicked is emitted for the user's choice but not for setChecked, so refresh can set the
    // buttons without calling chooseReason again.
    connect(reject_, &QRadioButton::clicked, this, [this] { chooseReason(kWriteOffReject); });
    connect(ownBike_, &QRadioButton::clicked, this, [this] { chooseReason(kWriteOffOwnBike); });
    connect(pickBike_, &QPushButton::clicked, this, [this] {
        QPointer<PartWriteOffDialog> self(this);
        // The task is discarded on purpose: a QCoro task starts at once and runs on without its
        // handle. The callback holds a QPointer instead of this, as the answer can arrive long
        // after the click.
        static_cast<void>(pickBikeInto(self, pickOwnBike_, state_.bike, [self](InventoryItemRecord bike) {
            if (self.isNull()) return;
            pickPartWriteOffBike(self->state_, std::move(bike));
            self->refresh();
        }));
    });
    refresh();
    setFixedWidth(static_cast<int>(std::lround(fitDialogWidth(parent, kPartWriteOffDialogWidth, 36))));
}

// Repaints before opening the picker, so the chosen reason and the bike button are already showing
// behind it. The picker is opened by clicking that button, which keeps both ways in on one
// handler.
void PartWriteOffDialog::chooseReason(const std::string& kind) {
    const bool openPicker = choosePartWriteOffReason(state_, kind);
    refresh();
    if (openPicker) pickBike_->click();
}

void PartWriteOffDialog::refresh() {
    const bool ownBike = state_.reasonKind == kWriteOffOwnBike;
    // The two buttons share a parent, so Qt treats them as one exclusive group and ignores
    // unchecking the checked one. A switch from reject to own bike therefore takes effect at the
    // second call, which checks ownBike_ and thereby clears reject_.
    reject_->setChecked(!ownBike);
    ownBike_->setChecked(ownBike);
    bikeName_->setText(state_.bike ? toQString(state_.bike->name) : QStringLiteral("Нужно выбрать велосипед"));
    pickBike_->setVisible(ownBike);
    pickBike_->setText(state_.bike ? QStringLiteral("Изменить велосипед") : QStringLiteral("Выбрать велосипед"));
    showStockDialogRefusal(quantityError_, error_, state_.errorText, state_.quantityRefused);
}

void PartWriteOffDialog::submit() {
    // Set before accept so that showPartWriteOffDialog finds it after the dialog finishes. No
    // request means a refusal, which refresh displays while the form stays open.
    request_ = submitPartWriteOff(state_);
    if (request_) {
        accept();
        return;
    }
    refresh();
}

QCoro::Task<std::optional<PartWriteOffRequest>> showPartWriteOffDialog(QPointer<QWidget> parent, PartStockRecord part,
                                                                       OwnBikePicker pickOwnBike) {
    if (parent.isNull()) co_return std::nullopt;
    QPointer<PartWriteOffDialog> dialog =
        new PartWriteOffDialog(std::move(part), std::move(pickOwnBike), parent->window());
    dialog->open();
    // finished is emitted for acceptance and rejection alike; a cancelled dialog is told apart by
    // its empty request.
    co_await qCoro(dialog.data(), &QDialog::finished);
    // Closing the parent's window can destroy the dialog during the wait, so the pointer is tested
    // before the request is read.
    if (dialog.isNull()) co_return std::nullopt;
    std::optional<PartWriteOffRequest> request = dialog->request();
    dialog->deleteLater();
    co_return request;
}

}  // namespace nurv
