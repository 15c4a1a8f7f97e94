/*
 * Shows the extras for the current main item as check box rows and answers the chosen entries. The
 * constructor builds the fixed frame once; rebuild() then makes the rows and the summary anew from
 * input_ and state_ after a toggle, a change of main item or a theme switch, so the state and not
 * the check boxes holds the selection. Saving copies that selection into answer_ before the dialog
 * is accepted, and showEquipmentPicker waits for the dialog to finish, reads the answer and
 * disposes of the dialog.
 */
#include "rentals/screens/selection/equipment_picker_dialog.h"

#include "core/base/text.h"
#include "rentals/operations/rules/bike_availability.h"
#include "ui/controls/app_buttons.h"
#include "ui/fields/select_field.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QCheckBox>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

// Replaces the label's whole style sheet, so it can be called again with new colours without old
// rules staying behind.
void styleText(QLabel* label, const QColor& color, int size, int weight) {
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: %2px; font-weight: %3;")
                             .arg(color.name())
                             .arg(size)
                             .arg(weight));
}

QLabel* pickerText(const QString& text, const QColor& color, int size, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    styleText(label, color, size, weight);
    return label;
}

}  // namespace

// state_ is computed from input_ and not from the moved-from parameter. That works because the
// class declares input_ before state_; swapping the two declarations would read input_ before it
// is constructed.
EquipmentPickerDialog::EquipmentPickerDialog(EquipmentPickerInput input, QWidget* parent)
    : QDialog(parent), input_(std::move(input)), state_(equipmentPickerState(input_)) {
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("equipment-picker"));
    setWindowTitle(QStringLiteral("Комплект проката"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 18, 22, 18);
    column->setSpacing(12);
    title_ = pickerText(QStringLiteral("Комплект проката"), colors.text, 20, 800, this);
    column->addWidget(title_);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("equipment-picker-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFixedWidth(kEquipmentPickerColumnWidth);
    body_ = new QWidget(scroll);
    body_->setObjectName(QStringLiteral("equipment-picker-body"));
    // The rule names the body, so the transparent background does not spread to the widgets inside
    // it.
    body_->setStyleSheet(QStringLiteral("QWidget#equipment-picker-body { background: transparent; }"));
    auto* list = new QVBoxLayout(body_);
    list->setContentsMargins(0, 0, 12, 0);
    list->setSpacing(10);
    intro_ = pickerText(
        QStringLiteral("Выбери всё, что выдаёшь клиенту. Каждый предмет с номером и стоимостью войдёт в договор."),
        colors.textMuted, 13, 500, body_);
    list->addWidget(intro_);
    // One main item leaves nothing to choose, so a label is enough; several get a drop-down whose
    // values are stored keys, the same keys that state_.currentMainKey holds. mainItem_ or
    // mainItems_ therefore stays null, and later code has to check.
    if (input_.mainItems.size() == 1) {
        mainItem_ = pickerText(toQString(equipmentItemLabel(input_.mainItems.front())), colors.text, 15, 700, body_);
        mainItem_->setObjectName(QStringLiteral("equipment-main-item"));
        list->addWidget(mainItem_);
    } else if (input_.mainItems.size() > 1) {
        std::vector<SelectMenuItem> items;
        for (const InventoryItemRecord& item : input_.mainItems)
            items.push_back({toQString(rentalStoredKey(item)), toQString(equipmentItemLabel(item))});
        SelectFieldOptions options;
        options.label = QStringLiteral("Для какого инвентаря");
        mainItems_ = new SelectField(
            QVariant(toQString(state_.currentMainKey)), std::move(items),
            [this](const QVariant& value) { chooseMainItem(toStdString(value.toString())); }, options, body_);
        mainItems_->setObjectName(QStringLiteral("equipment-main-items"));
        list->addWidget(mainItems_);
    }
    // The rows get a host widget of their own because rebuild() removes every direct child of it;
    // the intro and the main item sit outside and survive.
    auto* rowsHost = new QWidget(body_);
    rows_ = new QVBoxLayout(rowsHost);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(8);
    list->addWidget(rowsHost);
    list->addStretch(1);
    scroll->setWidget(body_);
    column->addWidget(scroll, 1, Qt::AlignHCenter);

    auto* actions = new QHBoxLayout();
    summary_ = pickerText(QString(), colors.text, 14, 700, this);
    summary_->setObjectName(QStringLiteral("equipment-summary"));
    actions->addWidget(summary_, 1);
    cancel_ = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("equipment-cancel"), AppButtonLook::text, this);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel_);
    save_ = makeAppButton(QStringLiteral("Сохранить комплект"), QStringLiteral("equipment-save"), AppButtonLook::filled,
                          this);
    // The copy comes before accept(), which ends the dialog and with it the wait in
    // showEquipmentPicker. Cancelling goes through reject() and leaves answer_ without a value,
    // which differs from saving with nothing ticked: that answers an empty list.
    connect(save_, &QPushButton::clicked, this, [this] {
        answer_ = state_.selected;
        accept();
    });
    actions->addWidget(save_);
    column->addLayout(actions);
    // Comes after all widgets are made: it uses the buttons and the summary without a null check,
    // and its rebuild() fills in the rows for the first time.
    applyLook();
    // A switch between the light and the dark set restyles the open picker.
    darkListener_ = appDarkMode().addListener([this](const bool&) { applyLook(); });
    // The 44 is the left and right margin of the column, 22 each, so the dialog is 680 + 44 = 724
    // wide and the list fits exactly.
    resize(kEquipmentPickerColumnWidth + 44, 620);
}

// The listener captures this; left registered, it would be called on a destroyed dialog at the
// next theme switch.
EquipmentPickerDialog::~EquipmentPickerDialog() { appDarkMode().removeListener(darkListener_); }

void EquipmentPickerDialog::applyLook() {
    const AppColors& colors = currentAppColors();
    // A window of its own: the active theme first, the picker's rules after.
    setStyleSheet(QString());
    applyActiveTheme(this);
    // Adds to the sheet instead of replacing it, so the theme's rules stay in force. The clearing
    // above keeps the picker's rules from an earlier call from piling up.
    setStyleSheet(styleSheet() + QStringLiteral("QDialog#equipment-picker { background: %1; }"
                                                "QScrollArea#equipment-picker-list { background: transparent; }")
                                     .arg(colors.surface.name()));
    styleText(title_, colors.text, 20, 800);
    styleText(intro_, colors.textMuted, 13, 500);
    if (mainItem_ != nullptr) styleText(mainItem_, colors.text, 15, 700);
    styleText(summary_, colors.text, 14, 700);
    setAppButtonLook(cancel_, AppButtonLook::text);
    setAppButtonLook(save_, AppButtonLook::filled);
    // The rows carry their colours in their own style sheets, so they are built anew instead of
    // being restyled one by one.
    rebuild();
}

// Changes only which main item the rows are shown for; entries chosen for the other main items
// stay in state_.selected. The key is not checked here: one that matches no main item leads to the
// line about no available subcategories.
void EquipmentPickerDialog::chooseMainItem(const std::string& key) {
    state_.currentMainKey = key;
    // The drop-down shows what it is given: the chosen item from now on.
    if (mainItems_ != nullptr) mainItems_->setValue(QVariant(toQString(key)));
    rebuild();
}

// Judges the row afresh, so a direct call obeys the same rule as the disabled check box: an item
// that is unavailable or taken by another main item leaves the state as it is.
void EquipmentPickerDialog::toggle(const InventoryItemRecord& candidate) {
    const EquipmentCandidateRow row = equipmentCandidateRow(input_, state_, candidate);
    if (!row.enabled) return;
    toggleEquipmentCandidate(state_, candidate);
    rebuild();
}

// Needs rows_ to be installed on its host already, since the host is found through the layout.
void EquipmentPickerDialog::rebuild() {
    const AppColors& colors = currentAppColors();
    QWidget* host = rows_->parentWidget();
    // The rows of the last build go on the loop's next turn: a toggle is
    // rebuilt from inside its own check box's signal.
    // Their names go at once, so that only the new rows answer to them.
    for (QWidget* old : host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Taken out of the layout and hidden now, because the deletion comes later and old rows
        // would otherwise take up space beside the new ones.
        rows_->removeWidget(old);
        old->hide();
        for (QWidget* inner : old->findChildren<QWidget*>()) inner->setObjectName(QString());
        old->setObjectName(QString());
        old->deleteLater();
    }
    const std::vector<InventoryCategory> subcategories = equipmentSubcategoriesShown(input_, state_);
    if (subcategories.empty()) {
        QLabel* none = pickerText(QStringLiteral("Для этой категории нет доступных подкатегорий."), colors.textMuted,
                                  13, 500, host);
        none->setObjectName(QStringLiteral("equipment-no-subcategories"));
        rows_->addWidget(none);
    }
    for (const InventoryCategory& subcategory : subcategories) {
        rows_->addWidget(pickerText(toQString(subcategory.name), colors.text, 15, 800, host));
        if (const std::optional<std::string> free = equipmentFreeQuantityLine(subcategory)) {
            QLabel* line = pickerText(toQString(*free), colors.primaryStrong, 13, 600, host);
            line->setObjectName(QStringLiteral("equipment-free-") + toQString(subcategory.id));
            rows_->addWidget(line);
        }
        const std::vector<InventoryItemRecord> candidates = equipmentCandidatesOf(input_, subcategory.id);
        if (candidates.empty()) {
            QLabel* empty =
                pickerText(QStringLiteral("На этой точке нет единиц оборудования."), colors.textMuted, 13, 500, host);
            empty->setObjectName(QStringLiteral("equipment-empty-") + toQString(subcategory.id));
            rows_->addWidget(empty);
        }
        for (const InventoryItemRecord& candidate : candidates) {
            const EquipmentCandidateRow row = equipmentCandidateRow(input_, state_, candidate);
            auto* box = new QWidget(host);
            box->setObjectName(QStringLiteral("equipment-row-") + toQString(row.key));
            box->setAttribute(Qt::WA_StyledBackground, true);
            // The rule is tied to the box's own name, so the border and the fill do not repeat on
            // the check box and the subtitle inside it.
            box->setStyleSheet(
                QStringLiteral("QWidget#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                    .arg(box->objectName(), row.checked ? colors.primaryTint.name() : colors.surface.name(),
                         colors.border.name()));
            auto* lines = new QVBoxLayout(box);
            lines->setContentsMargins(12, 8, 12, 8);
            lines->setSpacing(2);
            auto* check = new QCheckBox(toQString(row.title), box);
            check->setObjectName(QStringLiteral("equipment-") + toQString(row.key));
            check->setChecked(row.checked);
            check->setEnabled(row.enabled);
            // Listens to clicked and not to toggled: setChecked() does not emit clicked, so
            // building a ticked row does not toggle it back. The candidate is captured by copy
            // because the list it comes from is gone when this build ends.
            connect(check, &QCheckBox::clicked, this, [this, candidate] { toggle(candidate); });
            lines->addWidget(check);
            QLabel* subtitle = pickerText(toQString(row.subtitle), colors.textMuted, 12, 500, box);
            subtitle->setObjectName(QStringLiteral("equipment-") + toQString(row.key) + QStringLiteral("-subtitle"));
            subtitle->setContentsMargins(26, 0, 0, 0);
            lines->addWidget(subtitle);
            rows_->addWidget(box);
        }
    }
    // Covers the entries of all main items, so the count may be higher than the number of ticks in
    // view.
    summary_->setText(toQString(equipmentPickerSummary(input_, state_)));
}

// Holds the parent in a QPointer, so a parent that is already gone gives no answer instead of a
// call on a dead widget.
QCoro::Task<std::optional<std::vector<InventoryItemRecord>>> showEquipmentPicker(QPointer<QWidget> parent,
                                                                                 EquipmentPickerInput input) {
    if (parent.isNull()) co_return std::nullopt;
    // The dialog is a child of the window and may be destroyed along with it during the wait; the
    // pointer then turns null and the answer is none.
    QPointer<EquipmentPickerDialog> picker = new EquipmentPickerDialog(std::move(input), parent->window());
    // open() returns at once, so the event loop keeps running while the coroutine waits; finished
    // comes after both accepting and rejecting.
    picker->open();
    co_await qCoro(picker.data(), &QDialog::finished);
    if (picker.isNull()) co_return std::nullopt;
    // Copied out while the dialog still exists. Closing only hides it, so it has to be deleted
    // here.
    std::optional<std::vector<InventoryItemRecord>> answer = picker->answer();
    picker->deleteLater();
    co_return answer;
}

}  // namespace nurv
