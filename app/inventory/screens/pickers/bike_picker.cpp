/*
 * Shows a modal dialog for choosing one bike and returns the choice through a coroutine. The
 * widgets hold no rules of their own: filters, toggle and tile taps change state_, and rebuildList
 * then redraws the tiles and the footer from it with the functions of bike_picker_rules. The
 * choice becomes the answer only when the choose button is clicked; showOurBikePicker waits for
 * the dialog to finish and reads it.
 */
#include "inventory/screens/pickers/bike_picker.h"

#include "core/base/text.h"
#include "rentals/screens/selection/inventory_multi_picker.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_dropdown.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace nurv {

// state_ is built from input_, not from the parameter, which has already been moved from. This
// needs input_ to stay declared before state_ in the class.
BikePicker::BikePicker(BikePickerInput input, QWidget* parent)
    : QDialog(parent), input_(std::move(input)), state_(initBikePickerState(input_)) {
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("bikePicker"));
    setWindowTitle(QStringLiteral("Выбор велосипеда"));
    setModal(true);
    resize(static_cast<int>(std::lround(fitDialogWidth(parent, kBikePickerWidth, kBikePickerInset))),
           static_cast<int>(std::lround(fitDialogHeight(parent, kBikePickerHeight, kBikePickerInset))));
    setStyleSheet(QStringLiteral("QDialog#bikePicker { background: %1; border: 1px solid %2; border-radius: %3px; }")
                      .arg(colors.surface.name(), colors.border.name())
                      .arg(kPickerDialogRadius));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 18, 22, 18);
    column->setSpacing(12);

    addPickerHeader(column, this, QStringLiteral("Выбор велосипеда"),
                    QStringLiteral("Выберите наш велосипед, на который ушла запчасть."), QStringLiteral("bikePicker"));

    auto* filters = new QHBoxLayout();
    filters->setSpacing(8);
    // The empty value stands for no category filter, and state_ starts with it, so this option
    // agrees with the first list.
    std::vector<ChoiceOption> categories{{QString(), QStringLiteral("Все категории")}};
    for (const std::string& name : pickerCategoryOptions(input_.bikes))
        categories.push_back({toQString(name), toQString(name)});
    auto* category = new ListFilterDropdown(
        QString(), categories, [this](const QString& value) { setCategoryFilter(toStdString(value)); }, !input_.busy,
        220, this);
    category->setObjectName(QStringLiteral("bikePickerCategory"));
    category->setAccessibleName(QStringLiteral("Категория"));
    categoryField_ = category;
    filters->addWidget(category);
    std::vector<ChoiceOption> statuses;
    for (const auto& [value, label] : pickerStatusOptions()) statuses.push_back({toQString(value), toQString(label)});
    auto* status = new ListFilterDropdown(
        QString(), statuses, [this](const QString& value) { setStatusFilter(toStdString(value)); }, !input_.busy,
        kPickerStatusFieldWidth, this);
    status->setObjectName(QStringLiteral("bikePickerStatus"));
    status->setAccessibleName(QStringLiteral("Статус"));
    statusField_ = status;
    filters->addWidget(status);
    addPickerOnlyChosenToggle(filters, this, QStringLiteral("bikePicker"), !input_.busy, [this](bool on) {
        state_.onlyChosen = on;
        rebuildList();
    });
    filters->addStretch(1);
    column->addLayout(filters);

    list_ = addPickerList(column, this, QStringLiteral("bikePicker"));
    selection_ = addPickerFooter(column, this, QStringLiteral("bikePicker"), &choose_);
    connect(choose_, &QPushButton::clicked, this, [this] {
        // The condition is checked again at the click, so the answer does not depend on the
        // button's enabled state alone. answer_ is set nowhere else, which is why any other way of
        // closing leaves it empty.
        if (!bikePickerCanChoose(input_, state_)) return;
        answer_ = state_.chosen;
        accept();
    });

    // This first call also sets the footer line and the button's state, for example when an
    // initial bike is given.
    rebuildList();
}

// Works for a change made in the field and for a call from code: the value is written back to the
// field so that it matches state_. While busy, nothing changes.
void BikePicker::setCategoryFilter(const std::string& value) {
    if (input_.busy) return;
    state_.categoryFilter = value;
    if (auto* field = qobject_cast<SelectField*>(categoryField_)) field->setValue(QVariant(toQString(value)));
    rebuildList();
}

void BikePicker::setStatusFilter(const std::string& value) {
    if (input_.busy) return;
    state_.statusFilter = value;
    if (auto* field = qobject_cast<SelectField*>(statusField_)) field->setValue(QVariant(toQString(value)));
    rebuildList();
}

// Must follow each change of state_, since the tiles are built from a snapshot and do not follow
// the state by themselves.
void BikePicker::rebuildList() {
    rebuildPickerList(list_, [this] {
        QWidget* body = list_->parentWidget();
        const std::vector<InventoryItemRecord> shown = shownBikePickerBikes(input_, state_);
        if (shown.empty()) {
            auto* empty = new EmptyStatePlaceholder(pickerBikeIcon(currentAppColors().textMuted, 32),
                                                    QStringLiteral("Велосипеды не найдены"),
                                                    QStringLiteral("Измените категорию, статус или выбор."), body);
            empty->setObjectName(QStringLiteral("bikePickerEmpty"));
            list_->addWidget(empty);
        }
        for (const InventoryItemRecord& bike : shown) {
            auto* tile =
                new PickerUnitTile(bikePickerTileState(input_, state_, bike), QStringLiteral("bikePicker"), body);
            // The bike is captured by value, because the list it comes from is a local that is
            // gone by the time of a click.
            connect(tile, &QPushButton::clicked, this, [this, bike] {
                tapBikePickerBike(input_, state_, bike);
                rebuildList();
            });
            list_->addWidget(tile);
        }
        list_->addStretch(1);
    });
    // The footer reads the choice from state_ and not from the visible tiles. A chosen bike that
    // the filters hide stays chosen and can still be confirmed.
    selection_->setText(toQString(bikePickerSelectionLine(state_)));
    choose_->setEnabled(bikePickerCanChoose(input_, state_));
}

QCoro::Task<std::optional<InventoryItemRecord>> showOurBikePicker(QPointer<QWidget> parent, BikePickerInput input) {
    if (parent.isNull()) co_return std::nullopt;
    // The parent's window owns the picker and may destroy it during the wait, so it is held by a
    // QPointer and checked again before the answer is read.
    QPointer<BikePicker> picker = new BikePicker(std::move(input), parent->window());
    picker->open();
    co_await qCoro(picker.data(), &QDialog::finished);
    if (picker.isNull()) co_return std::nullopt;
    // Copied out, because answer() returns a reference into the picker, which is about to be
    // deleted.
    std::optional<InventoryItemRecord> answer = picker->answer();
    picker->deleteLater();
    co_return answer;
}

}  // namespace nurv
