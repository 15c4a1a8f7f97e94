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
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace nurv {

namespace {

QLabel* bikePickerLabel(const QString& text, const QColor& color, int px, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(px);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

}  // namespace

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

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setPixmap(pickerBikeIcon(colors.primary).pixmap(24, 24));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(bikePickerLabel(QStringLiteral("Выбор велосипеда"), colors.text, 20, true, this));
    titles->addWidget(bikePickerLabel(QStringLiteral("Выберите наш велосипед, на который ушла запчасть."),
                                      colors.textMuted, 13, false, this));
    header->addLayout(titles, 1);
    QPushButton* close =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("bikePickerClose"), AppButtonLook::text, this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* filters = new QHBoxLayout();
    filters->setSpacing(8);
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
    QPushButton* onlyChosen = makeAppButton(QStringLiteral("Только выбранные"), QStringLiteral("bikePickerOnlyChosen"),
                                            AppButtonLook::outlined, this);
    onlyChosen->setCheckable(true);
    onlyChosen->setEnabled(!input_.busy);
    connect(onlyChosen, &QPushButton::toggled, this, [this, onlyChosen](bool on) {
        state_.onlyChosen = on;
        setAppButtonLook(onlyChosen, on ? AppButtonLook::tonal : AppButtonLook::outlined);
        rebuildList();
    });
    filters->addWidget(onlyChosen);
    filters->addStretch(1);
    column->addLayout(filters);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("bikePickerList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("bikePickerListBody"));
    body->setStyleSheet(QStringLiteral("QWidget#bikePickerListBody { background: transparent; }"));
    list_ = new QVBoxLayout(body);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(8);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout();
    footer->setSpacing(8);
    selection_ = bikePickerLabel(QString(), colors.text, 14, true, this);
    selection_->setObjectName(QStringLiteral("bikePickerSelection"));
    footer->addWidget(selection_, 1);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("bikePickerCancel"), AppButtonLook::outlined, this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    choose_ = makeAppButton(QStringLiteral("Выбрать"), QStringLiteral("bikePickerChoose"), AppButtonLook::filled, this);
    connect(choose_, &QPushButton::clicked, this, [this] {
        if (!bikePickerCanChoose(input_, state_)) return;
        answer_ = state_.chosen;
        accept();
    });
    footer->addWidget(choose_);
    column->addLayout(footer);

    rebuildList();
}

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

void BikePicker::rebuildList() {
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // A tile may be the sender of the click that rebuilds the list.
            widget->hide();
            widget->setObjectName(QString());
            widget->deleteLater();
        }
        delete item;
    }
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
        auto* tile = new PickerUnitTile(bikePickerTileState(input_, state_, bike), QStringLiteral("bikePicker"), body);
        connect(tile, &QPushButton::clicked, this, [this, bike] {
            tapBikePickerBike(input_, state_, bike);
            rebuildList();
        });
        list_->addWidget(tile);
    }
    list_->addStretch(1);
    selection_->setText(toQString(bikePickerSelectionLine(state_)));
    choose_->setEnabled(bikePickerCanChoose(input_, state_));
}

QCoro::Task<std::optional<InventoryItemRecord>> showOurBikePicker(QPointer<QWidget> parent, BikePickerInput input) {
    if (parent.isNull()) co_return std::nullopt;
    QPointer<BikePicker> picker = new BikePicker(std::move(input), parent->window());
    picker->open();
    co_await qCoro(picker.data(), &QDialog::finished);
    if (picker.isNull()) co_return std::nullopt;
    std::optional<InventoryItemRecord> answer = picker->answer();
    picker->deleteLater();
    co_return answer;
}

}  // namespace nurv
