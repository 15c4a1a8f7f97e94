/*
 * Builds a modal form over one NewCategoryFormState and turns it into a result when the person
 * confirms. The checkbox and the main category list write into state_ as they are used, while the
 * name and the tariff are read from their fields in create(), so until then state_ lags behind the
 * screen. showExtras() works the other way and draws the extras row from state_. A refused
 * confirmation keeps the dialog open with the reason shown, and a good one stores the result
 * before the dialog closes.
 */
#include "rentals/tariffs/screens/new_category_dialog.h"

#include "rentals/tariffs/screens/tariff_form_fields.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nurv {

namespace {

constexpr int kNewCategoryDialogWidth = 620;
constexpr int kCategoryNameLimit = 80;

}  // namespace

NewCategoryDialog::NewCategoryDialog(std::vector<InventoryCategory> mainCategories,
                                     std::optional<std::string> mainCategoryId, QWidget* parent)
    : QDialog(parent), mains_(std::move(mainCategories)), state_(newCategoryFormState(mainCategoryId)) {
    setObjectName(QStringLiteral("new-category-dialog"));
    setWindowTitle(QStringLiteral("Новая категория проката"));
    setModal(true);
    const AppColors& colors = currentAppColors();
    setStyleSheet(QStringLiteral("QDialog { background: %1; } QLabel, QCheckBox { color: %2; background: "
                                 "transparent; }")
                      .arg(colors.surface.name(), colors.text.name()));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(12);
    auto* heading = new QLabel(windowTitle());
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    outer->addWidget(heading);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    extras_ = new QCheckBox(QStringLiteral("Допоборудование — подкатегория"));
    extras_->setObjectName(QStringLiteral("new-category-extras"));
    extras_->setChecked(state_.extras);
    // With no main category to belong to, a subcategory cannot be chosen, so the box is locked in
    // the state it starts with.
    extras_->setEnabled(!mains_.empty());
    column->addWidget(extras_);
    auto* note = new QLabel(
        QStringLiteral("Каждый предмет учитывается отдельно и выдаётся только с инвентарём основной категории."));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colors.textSecondary.name()));
    column->addWidget(note);
    main_ = new QComboBox;
    main_->setObjectName(QStringLiteral("new-category-main"));
    for (const InventoryCategory& category : mains_)
        main_->addItem(QString::fromStdString(category.name), QString::fromStdString(category.id));
    mainRow_ = makeSuffixedField(QStringLiteral("Основная категория"), main_, QString());
    column->addWidget(mainRow_);
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("new-category-name"));
    name_->setMaxLength(kCategoryNameLimit);
    column->addWidget(makeSuffixedField(QStringLiteral("Название категории"), name_, QString()));
    auto* tariffHeading = new QLabel(QStringLiteral("Первый тариф"));
    tariffHeading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(tariffHeading);
    fields_ = new TariffFormFields(state_.tariff);
    column->addWidget(fields_);
    error_ = makeDialogErrorLine(QStringLiteral("new-category-error"));
    column->addWidget(error_);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("new-category-cancel"), AppButtonLook::text);
    QPushButton* create =
        makeAppButton(QStringLiteral("Создать"), QStringLiteral("new-category-create"), AppButtonLook::filled);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(create, &QPushButton::clicked, this, &NewCategoryDialog::create);
    actions->addWidget(cancel);
    actions->addWidget(create);
    outer->addLayout(actions);

    // Connected after setChecked() above, so the starting value does not run this handler; the
    // showExtras() call at the end of the constructor draws the first state instead. The state has
    // to change before showExtras(), which reads nothing else.
    connect(extras_, &QCheckBox::toggled, this, [this](bool on) {
        setNewCategoryExtras(state_, on, mains_);
        showExtras();
    });
    // activated comes from a choice made by the person, not from setCurrentIndex(), so
    // showExtras() can move the list without writing back into the state.
    connect(main_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) state_.mainCategoryId = main_->itemData(index).toString().toStdString();
    });
    showExtras();
    setFixedWidth(kNewCategoryDialogWidth);
    setMinimumHeight(560);
    name_->setFocus();
}

// findData() gives -1 for an id that is not in the list, the same index used when there is no id,
// so both cases leave the list blank. An unlisted id stays in state_ all the same.
void NewCategoryDialog::showExtras() {
    mainRow_->setVisible(state_.extras);
    // A main category chosen in advance that is not offered shows no choice.
    main_->setCurrentIndex(state_.mainCategoryId ? main_->findData(QString::fromStdString(*state_.mainCategoryId))
                                                 : -1);
}

void NewCategoryDialog::create() {
    state_.name = name_->text().toStdString();
    state_.tariff = fields_->read(state_.tariff);
    // Called before the confirmation, because a refusal there returns early and would leave the
    // price fields without their marks.
    fields_->showPriceRefusals();
    try {
        // A throw skips both the assignment and accept(), so result_ stays empty and the person
        // can correct the form and press the button again.
        result_ = confirmNewCategoryDialog(state_);
    } catch (const std::exception& error) {
        showDialogError(error_, error.what());
        return;
    }
    accept();
}

}  // namespace nurv
