/*
 * Builds the modal form for a receipt or a move of a part, and the coroutine that shows it and
 * returns the collected result. One state object holds the input: field signals write into it,
 * helper functions derive the matches, source point and refusals from it, and the refresh methods
 * paint it back onto the widgets. Typing in the picker rebuilds the match list and choosing a row
 * selects the part. Submitting either stores a result and closes the dialog or leaves it open with
 * the refusal.
 */
#include "stock/screens/dialogs/part_transfer_dialog.h"

#include "core/base/text.h"
#include "stock/screens/dialogs/stock_dialog_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/fields/form_drop_down.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace nurv {

namespace {

// Falls back to the numeric id when the trimmed local reference is empty, so a reference of spaces
// on part 12 gives "12". It feeds the drop-down's object name, not the result.
std::string partIdentity(const PartStockRecord& part) {
    const std::string ref = trimText(part.local_ref.value_or(std::string()));
    return ref.empty() ? std::to_string(part.id) : ref;
}

}  // namespace

// Creates the widgets from a freshly opened state, then connects them, then paints. Initial texts
// are set before the connections, so filling the fields doesn't write back into the state.
PartTransferDialog::PartTransferDialog(PartTransferDialogKind kind, std::vector<PartStockRecord> candidates,
                                       std::vector<RentalPoint> points, std::optional<PartStockRecord> initialPart,
                                       QWidget* parent)
    : QDialog(parent), candidates_(std::move(candidates)) {
    // Uses the member, because the parameter has already been moved from. The state's search index
    // points at these elements, so candidates_ must not be reassigned or resized after this.
    state_ = openPartTransferDialogState(kind, std::move(initialPart), std::move(points), candidates_);
    const bool transfer = kind == PartTransferDialogKind::transfer;
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("part-transfer-dialog"));
    const QString title =
        transfer ? QStringLiteral("Переместить на другую точку") : QStringLiteral("Внести на остатки");
    setWindowTitle(title);
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog#part-transfer-dialog { background: %1; border: 1px solid %2; }")
                      .arg(colors.surface.name(), colors.borderStrong.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(8);
    QLabel* heading = stockDialogLabel(title, colors.text, 18, true, this);
    heading->setObjectName(QStringLiteral("warehouse-part-title"));
    column->addWidget(heading);

    column->addWidget(stockDialogLabel(QStringLiteral("Название запчасти"), colors.text, 13, true, this));
    picker_ = stockDialogLine(QStringLiteral("warehouse-part-picker"),
                              QStringLiteral("Название, артикул, категория, описание или точка"), this);
    picker_->addAction(appSearchIcon(), QLineEdit::LeadingPosition);
    picker_->setText(toQString(state_.pickerText));
    picker_->installEventFilter(this);
    column->addWidget(picker_);
    matchList_ = new QListWidget(this);
    matchList_->setObjectName(QStringLiteral("warehouse-part-matches"));
    matchList_->setMaximumHeight(320);
    matchList_->setMaximumWidth(600);
    matchList_->hide();
    column->addWidget(matchList_);
    stock_ = stockDialogLabel(QString(), colors.textSecondary, 13, false, this);
    stock_->setObjectName(QStringLiteral("warehouse-part-stock"));
    column->addWidget(stock_);

    targetBlock_ = new QWidget(this);
    targetColumn_ = new QVBoxLayout(targetBlock_);
    targetColumn_->setContentsMargins(0, 0, 0, 0);
    targetColumn_->setSpacing(6);
    targetColumn_->addWidget(stockDialogLabel(QStringLiteral("Точка назначения"), colors.text, 13, true, targetBlock_));
    source_ = stockDialogLabel(QString(), colors.textSecondary, 13, false, targetBlock_);
    source_->setObjectName(QStringLiteral("warehouse-part-source"));
    targetColumn_->addWidget(source_);
    targetBlock_->setVisible(transfer);
    column->addWidget(targetBlock_);

    column->addWidget(
        stockDialogLabel(transfer ? QStringLiteral("Количество") : QStringLiteral("Количество поступления"),
                         colors.text, 13, true, this));
    quantity_ = stockDialogLine(QStringLiteral("warehouse-part-quantity"), QString(), this);
    quantity_->setText(toQString(state_.quantityInput));
    column->addWidget(quantity_);
    quantityError_ = makeFieldRefusalLine(QStringLiteral("warehouse-part-quantity-error"), this);
    keepFieldRefusalRoom(quantityError_);
    column->addWidget(quantityError_);
    available_ = stockDialogLabel(QString(), colors.textSecondary, 13, false, this);
    available_->setObjectName(QStringLiteral("warehouse-part-available"));
    column->addWidget(available_);
    column->addWidget(stockDialogLabel(QStringLiteral("Причина"), colors.text, 13, true, this));
    reason_ = stockDialogLine(QStringLiteral("warehouse-part-reason"), QString(), this);
    reason_->setMaxLength(500);
    reason_->setText(toQString(state_.reasonInput));
    column->addWidget(reason_);
    column->addWidget(stockDialogLabel(QStringLiteral("Комментарий (необязательно)"), colors.text, 13, true, this));
    comment_ = stockDialogText(QStringLiteral("warehouse-part-comment"), 3, this);
    column->addWidget(comment_);
    error_ = stockDialogLabel(QString(), colors.danger, 13, false, this);
    error_->setObjectName(QStringLiteral("warehouse-part-error"));
    error_->setWordWrap(true);
    column->addWidget(error_);

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("warehouse-part-cancel"), AppButtonLook::outlined, this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    QPushButton* submit = makeAppButton(transfer ? QStringLiteral("Переместить") : QStringLiteral("Внести"),
                                        QStringLiteral("warehouse-part-submit"), AppButtonLook::filled, this);
    // Takes the button out of QDialog's automatic choice of a default button, so that Enter in the
    // quantity or reason field doesn't submit through it.
    submit->setAutoDefault(false);
    connect(submit, &QPushButton::clicked, this, [this] { this->submit(); });
    actions->addWidget(submit);
    column->addLayout(actions);

    // textEdited fires for typing but not for setText, so the text chooseMatch puts into the
    // picker doesn't start a new search. The part is repainted too, as an edit may change the
    // selection.
    connect(picker_, &QLineEdit::textEdited, this, [this](const QString& text) {
        editPartPickerText(state_, toStdString(text));
        refreshMatches();
        refreshPart();
    });
    connect(matchList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseMatch(matchList_->row(item)); });
    // Connected before the refusal follower below. Qt runs slots in connection order, so a later
    // listener to this signal finds the new text already in the state that the quantity check
    // reads.
    connect(quantity_, &QLineEdit::textChanged, this,
            [this](const QString& text) { state_.quantityInput = toStdString(text); });
    followStockQuantityRefusal(quantity_, quantityError_, error_, {&state_.errorText, &state_.quantityRefused},
                               [this] { return partTransferQuantityRefusal(state_); });
    connect(reason_, &QLineEdit::textChanged, this,
            [this](const QString& text) { state_.reasonInput = toStdString(text); });
    connect(comment_, &QPlainTextEdit::textChanged, this,
            [this] { state_.commentInput = toStdString(comment_->toPlainText()); });
    // The first paint also creates the target drop-down of a move. When a part is already selected
    // the matches stay empty, so Enter in the picker does nothing until its text is edited.
    refreshPart();
    if (!state_.selectedPart) {
        picker_->setFocus();
        refreshMatches();
    }
    setFixedWidth(static_cast<int>(std::lround(fitDialogWidth(parent, kPartTransferDialogWidth, 36))));
}

bool PartTransferDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picker_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // currentRow is -1 when no row is current; the maximum with 0 turns that into the
            // first match.
            if (!matches_.empty()) chooseMatch(std::max(0, matchList_->currentRow()));
            // Enter is consumed even without matches, since the dialog could otherwise use it to
            // press a default button.
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            const int count = matchList_->count();
            if (count > 0) {
                const int step = key->key() == Qt::Key_Down ? 1 : -1;
                // The highlight stops at the ends instead of wrapping: with 5 rows, Down on row 4
                // gives clamp(5, 0, 4) = 4, and Up on row 0 gives clamp(-1, 0, 4) = 0.
                matchList_->setCurrentRow(std::clamp(matchList_->currentRow() + step, 0, count - 1));
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Adds one row per entry of matches_, in the same order, because chooseMatch uses the row number
// as an index into that vector. Sorting or filtering the widget alone would select the wrong part.
void PartTransferDialog::refreshMatches() {
    matches_ = partPickerMatches(state_);
    matchList_->clear();
    for (const PartStockRecord* part : matches_) {
        const std::string name = trimText(part->name);
        matchList_->addItem(
            toQString((name.empty() ? std::string("Без названия") : name) + "\n" + partPickerMatchDetails(*part)));
    }
    if (!matches_.empty()) matchList_->setCurrentRow(0);
    matchList_->setVisible(!matches_.empty() && !state_.selectedPart);
}

// Ignores a row outside the current matches: with 3 matches, rows 0 to 2 are accepted and -1 or 3
// changes nothing.
void PartTransferDialog::chooseMatch(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= matches_.size()) return;
    choosePartTransferPart(state_, *matches_[static_cast<std::size_t>(row)]);
    picker_->setText(toQString(state_.pickerText));
    matchList_->hide();
    refreshPart();
}

// Paints what depends on the selected part, the target and the refusal. It reads the state afresh
// on each run, so callers change the state first and then call it.
void PartTransferDialog::refreshPart() {
    const std::optional<PartStockRecord>& part = state_.selectedPart;
    const bool transfer = state_.kind == PartTransferDialogKind::transfer;
    stock_->setVisible(part.has_value());
    if (part) {
        const std::string point = trimText(part->point_name);
        stock_->setText(toQString("Текущий остаток: " + std::to_string(part->quantity) +
                                  " шт. · Точка: " + (point.empty() ? std::string("-") : point)));
    }
    available_->setVisible(transfer && part.has_value());
    if (part) available_->setText(toQString("Доступно: " + std::to_string(part->quantity)));
    if (transfer) {
        // The program's own drop-down, made anew for each part and target;
        // the value of each point is its server id.
        if (target_ != nullptr) {
            targetColumn_->removeWidget(target_);
            target_->hide();
            target_->deleteLater();
        }
        std::vector<SelectMenuItem> choices;
        for (const RentalPoint& point : state_.targetPoints)
            choices.push_back({toQString(point.external_id.value_or(std::string())), toQString(point.name)});
        const std::string chosen = state_.targetPoint ? state_.targetPoint->external_id.value_or(std::string()) : "";
        // Stays empty when no target is chosen, which differs from a chosen point without a server
        // id: that one gives an empty string.
        std::optional<QVariant> value;
        if (state_.targetPoint) value = QVariant(toQString(chosen));
        SelectField::ChangeCallback changed;
        // Without a part the drop-down is disabled (it has no callback).
        if (part)
            changed = [this](const QVariant& choice) {
                if (!choice.isValid()) return;
                choosePartTransferTarget(state_, toStdString(choice.toString()));
                // The callback comes from the drop-down that refreshPart replaces, so the rebuild
                // is queued until the callback has returned. As this is the context object, Qt
                // drops the queued call if the dialog is destroyed first.
                QMetaObject::invokeMethod(
                    this, [this] { refreshPart(); }, Qt::QueuedConnection);
            };
        target_ = new SelectField(value, std::move(choices), std::move(changed), formDropDownLook(), targetBlock_);
        target_->setFixedHeight(kFormDropDownHeight);
        target_->setObjectName(
            toQString("warehouse-target-" + (part ? partIdentity(*part) : std::string()) + "-" + chosen));
        // Index 1 puts the field right after the block's heading at 0 and pushes the source line
        // down to 2.
        targetColumn_->insertWidget(1, target_);
        const std::optional<RentalPoint> source =
            part ? receiveMoveSourcePoint(state_.points, *part) : std::optional<RentalPoint>();
        source_->setText(source ? toQString("Откуда: " + source->name) : QStringLiteral("Сначала выберите запчасть"));
    }
    showStockDialogRefusal(quantityError_, error_, state_.errorText, state_.quantityRefused);
}

// Stores the result before accept, because showPartTransferDialog reads it once the dialog has
// finished. An empty result is a refusal: the dialog stays open, the typed text is kept and
// refreshPart shows the error.
void PartTransferDialog::submit() {
    result_ = submitPartTransferDialog(state_);
    if (result_) {
        accept();
        return;
    }
    refreshPart();
}

QCoro::Task<std::optional<PartTransferDialogResult>> showPartTransferDialog(
    QPointer<QWidget> parent, PartTransferDialogKind kind, std::vector<PartStockRecord> candidates,
    std::vector<RentalPoint> points, std::optional<PartStockRecord> initialPart) {
    if (parent.isNull()) co_return std::nullopt;
    QPointer<PartTransferDialog> dialog = new PartTransferDialog(kind, std::move(candidates), std::move(points),
                                                                 std::move(initialPart), parent->window());
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog is a child of the parent's window and can be destroyed with it during the wait,
    // hence the QPointer and this second check.
    if (dialog.isNull()) co_return std::nullopt;
    // Copied out before the dialog is released. The deletion is deferred because the coroutine may
    // be resuming from within the dialog's own finished signal.
    std::optional<PartTransferDialogResult> result = dialog->result();
    dialog->deleteLater();
    co_return result;
}

}  // namespace nurv
