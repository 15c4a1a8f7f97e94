/*
 * Shows the tariff editor and the club price dialog and hands back what was confirmed, or nothing
 * after a cancel. Every edit is written into a state object at once, and saving works from that
 * state, with the widgets read again only to mark unreadable prices. In the editor, choosing an
 * inventory, a billing mode or a unit changes the state and then rebuilds the whole body from it,
 * so the visible fields follow the choice. The club price dialog has fixed fields and is built
 * once. In both, a result is stored before the dialog is accepted, and a refusal keeps it open
 * with an error line.
 */
#include "rentals/tariffs/screens/tariff_editor_dialog.h"

#include "rentals/tariffs/screens/settings_view_parts.h"
#include "rentals/tariffs/screens/tariff_form_fields.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/forms/field_refusal_line.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

using Mode = NurvRentalTariffBillingMode;

const std::vector<std::pair<Mode, QString>>& billingChoices() {
    static const std::vector<std::pair<Mode, QString>> choices = {
        {Mode::startedPeriods, QStringLiteral("Основной период + продление")},
        {Mode::fixedPeriod, QStringLiteral("Фиксированная длительность")},
        {Mode::untilLocalTime, QStringLiteral("До заданного времени")},
    };
    return choices;
}

// The order here is the order in the list. The same names appear on the tariff cards of the
// settings panel, so a new audience or a changed wording has to be entered in both places.
const std::vector<std::pair<NurvRentalTariffAudience, QString>>& audienceChoices() {
    static const std::vector<std::pair<NurvRentalTariffAudience, QString>> choices = {
        {NurvRentalTariffAudience::standard, QStringLiteral("Обычные велосипеды")},
        {NurvRentalTariffAudience::childBike, QStringLiteral("Детские велосипеды")},
        {NurvRentalTariffAudience::childSeat, QStringLiteral("Детские кресла")},
        {NurvRentalTariffAudience::sup, QStringLiteral("SUP")},
    };
    return choices;
}

// The enum value travels as item data, so handlers read the unit itself and do not depend on its
// row. If the current unit is not in the list, the first row stays selected, as QComboBox does by
// default.
QComboBox* unitChoice(TariffDurationUnit current, const QString& objectName) {
    auto* box = new QComboBox;
    box->setObjectName(objectName);
    for (TariffDurationUnit unit : tariffDurationUnits()) {
        box->addItem(qtText(tariffDurationUnitLabel(unit)), static_cast<int>(unit));
        if (unit == current) box->setCurrentIndex(box->count() - 1);
    }
    return box;
}

// Both halves get the same stretch and share the row equally; a null right side leaves the full
// width to the left one.
QWidget* pair(QWidget* left, QWidget* right) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(left, 1);
    if (right != nullptr) layout->addWidget(right, 1);
    return row;
}

QLineEdit* numericField(const std::string& text, const QString& objectName) {
    QLineEdit* field = lineField(text, objectName);
    // This only suggests a keyboard layout to input methods. It does not filter what is typed, so
    // the text can still be something that is not a number and has to be checked when saving.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// A price field with its refusal line ("<field name>_error") under it.
QWidget* priceWithRefusal(QLineEdit* field) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(field);
    // The line's name is derived from the field's, so the field must already have its object name.
    // showPriceRefusals finds the line by this name.
    column->addWidget(makeFieldRefusalLine(field->objectName() + QStringLiteral("_error"), box));
    return box;
}

// Shows each price field's refusal (tariffPriceRefusal) under it; true when
// every price reads.
bool showPriceRefusals(const QWidget* root) {
    bool readable = true;
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        QLabel* line = root->findChild<QLabel*>(field->objectName() + QStringLiteral("_error"));
        // Fields without such a line, like the title or the durations, are not prices and are
        // passed over.
        if (line == nullptr) continue;
        // The call stands to the left of && so that it runs for every field. With the operands
        // swapped, the first refusal would short-circuit the rest, and later fields would keep an
        // outdated line.
        readable = showFieldRefusal(line, tariffPriceRefusal(field->text().toStdString())) && readable;
    }
    return readable;
}

// Cancel rejects the dialog by itself, but the save button only calls the given function, which
// has to accept the dialog when it succeeds.
void addButtons(QVBoxLayout* outer, QDialog* dialog, const QString& saveText, const QString& saveKey,
                const QString& cancelKey, const std::function<void()>& save) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), cancelKey, AppButtonLook::text);
    QPushButton* done = makeAppButton(saveText, saveKey, AppButtonLook::filled);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(done, &QPushButton::clicked, dialog, save);
    buttons->addWidget(cancel);
    buttons->addWidget(done);
    outer->addLayout(buttons);
}

}  // namespace

// The state is computed from the stored inputs, so inputs_ must stay declared before state_ in the
// class: members are initialised in declaration order. The buttons sit outside the scrolled holder
// and so survive each rebuild of the body.
TariffEditorDialog::TariffEditorDialog(TariffEditorInputs inputs, QWidget* parent)
    : QDialog(parent), inputs_(std::move(inputs)), state_(tariffFormInitialValues(inputs_)) {
    QVBoxLayout* outer = frameDialog(this, QStringLiteral("rental_tariff_editor"),
                                     inputs_.edit ? QStringLiteral("Изменить тариф") : QStringLiteral("Создать тариф"));
    auto* holder = new QWidget;
    column_ = new QVBoxLayout(holder);
    column_->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(makeTariffFormScroll(holder), 1);
    addButtons(outer, this, QStringLiteral("Сохранить тариф"), QStringLiteral("save_rental_tariff"),
               QStringLiteral("cancel_rental_tariff"), [this] { save(); });
    resize(620, 640);
    rebuildBody();
}

void TariffEditorDialog::rebuildLater() {
    // Called from signals of combo boxes that live in the body about to be replaced. Waiting until
    // the current event is done keeps a box from being destroyed while its own signal is still
    // running.
    afterCurrentEvent(this, [this] { rebuildBody(); });
}

void TariffEditorDialog::rebuildBody() {
    // The new body brings new widgets, so preview_ and error_ are assigned again further down, and
    // refreshPreview may run only after both are set.
    QVBoxLayout* column = replaceDialogBody(column_, body_, 10);
    const bool categorySelected = state_.selectedCategory.has_value();
    // Ties a field to one text member of the state. textEdited fires for the user's typing and not
    // for setText, so filling a field never clears an error, while the first keystroke does.
    const auto edited = [this](QLineEdit* field, std::string TariffEditorDialogState::*text) {
        connect(field, &QLineEdit::textEdited, this, [this, text](const QString& value) {
            state_.*text = value.toStdString();
            state_.errorText.reset();
            refreshPreview();
        });
    };

    QLineEdit* title =
        lineField(state_.title, QStringLiteral("rental_tariff_title"), QStringLiteral("Например: Выходной день"));
    title->setMaxLength(80);
    edited(title, &TariffEditorDialogState::title);
    column->addWidget(captionedField(QStringLiteral("Название тарифа"), title));

    auto* audience = new QComboBox;
    audience->setObjectName(QStringLiteral("rental_tariff_audience"));
    // Three kinds of entries share one list and are told apart by their item data alone: audience
    // texts, category ids and the marker for a new category. The data must therefore be distinct
    // across all three, since findData stops at the first match.
    for (const auto& [value, label] : audienceChoices())
        audience->addItem(label, qtText(tariffAudienceWireText(value)));
    for (const InventoryCategory& category : inputs_.categories)
        audience->addItem(qtText(category.name), qtText(category.id));
    if (inputs_.mayAddCategory)
        audience->addItem(QStringLiteral("+ Добавить категорию"), QString::fromLatin1(kNewCategoryChoice));
    // findData gives -1 when the stored value is not offered, and the maximum with 0 then selects
    // the first entry instead of leaving the box blank.
    audience->setCurrentIndex(std::max(0, audience->findData(qtText(tariffEditorInventoryValue(state_)))));
    // An existing category tariff cannot be moved to other inventory while it is edited. A copy of
    // it can, because edit is false there.
    audience->setEnabled(!(inputs_.edit && inputs_.categoryId));
    // activated reports choices made by the user only, so setting the index above does not trigger
    // another rebuild.
    connect(audience, &QComboBox::activated, this, [this, audience](int index) {
        if (index < 0) return;
        chooseTariffEditorInventory(state_, inputs_, audience->itemData(index).toString().toStdString());
        rebuildLater();
    });
    auto* billing = new QComboBox;
    billing->setObjectName(QStringLiteral("rental_tariff_billing_mode_") +
                           qtText(state_.selectedCategory.value_or("legacy")));
    for (const auto& [mode, label] : billingChoices()) {
        // Tariffs of a category offer a single mode, started periods, so the list shrinks to one
        // row when a category is selected.
        if (categorySelected && mode != Mode::startedPeriods) continue;
        billing->addItem(label, static_cast<int>(mode));
        if (mode == state_.billingMode) billing->setCurrentIndex(billing->count() - 1);
    }
    connect(billing, &QComboBox::activated, this, [this, billing](int index) {
        if (index < 0) return;
        state_.billingMode = static_cast<Mode>(billing->itemData(index).toInt());
        rebuildLater();
    });
    column->addWidget(pair(captionedField(QStringLiteral("Для какого инвентаря"), audience),
                           captionedField(QStringLiteral("Как считается длительность"), billing)));

    // Builds the base or the extension row from the same code. It is called only while the body is
    // being built, so capturing locals by reference is fine here, whereas the inner handler
    // outlives this call and captures by value.
    const auto durationField = [&](bool extension) {
        const QString key = extension ? QStringLiteral("rental_tariff_extension_duration")
                                      : QStringLiteral("rental_tariff_base_duration");
        QLineEdit* field = numericField(extension ? state_.extensionText : state_.baseText, key);
        edited(field, extension ? &TariffEditorDialogState::extensionText : &TariffEditorDialogState::baseText);
        QComboBox* unit = unitChoice(extension ? state_.extensionUnit : state_.baseUnit, key + QStringLiteral("_unit"));
        connect(unit, &QComboBox::activated, this, [this, unit, extension](int index) {
            if (index < 0) return;
            changeTariffEditorUnit(state_, extension, static_cast<TariffDurationUnit>(unit->itemData(index).toInt()));
            rebuildLater();
        });
        return pair(captionedField(
                        extension ? QStringLiteral("Шаг продления") : QStringLiteral("Основная длительность"), field),
                    captionedField(QStringLiteral("Единица"), unit));
    };
    QLineEdit* regular = numericField(state_.regularPrice, QStringLiteral("rental_tariff_regular_price"));
    edited(regular, &TariffEditorDialogState::regularPrice);
    column->addWidget(pair(durationField(false),
                           captionedField(QStringLiteral("Обычная цена, ₽"), priceWithRefusal(regular))));

    // Fields hidden by another mode are only not drawn. Switching the mode clears nothing in the
    // state, so going back shows the earlier texts again.
    if (state_.billingMode == Mode::startedPeriods) {
        column->addWidget(headingLabel(QStringLiteral("Продление после основной длительности"), 13));
        QLineEdit* extensionPrice =
            numericField(state_.extensionRegularPrice, QStringLiteral("rental_tariff_extension_regular_price"));
        edited(extensionPrice, &TariffEditorDialogState::extensionRegularPrice);
        column->addWidget(pair(durationField(true), captionedField(QStringLiteral("Доплата, ₽"),
                                                                   priceWithRefusal(extensionPrice))));
    }
    if (state_.billingMode == Mode::untilLocalTime) {
        QLineEdit* finish = lineField(state_.finishText, QStringLiteral("rental_tariff_finish_time"),
                                      QStringLiteral("Например: 22:00"));
        edited(finish, &TariffEditorDialogState::finishText);
        column->addWidget(captionedField(QStringLiteral("До какого времени действует тариф"), finish));
    }
    auto* booking = new QCheckBox(QStringLiteral("Разрешить выбирать тариф при бронировании"));
    booking->setObjectName(QStringLiteral("rental_tariff_booking_allowed"));
    booking->setChecked(state_.bookingAllowed);
    // Connected after setChecked, because toggled also fires for changes made by code. At this
    // point preview_ does not yet refer to a label of the new body.
    connect(booking, &QCheckBox::toggled, this, [this](bool on) {
        state_.bookingAllowed = on;
        refreshPreview();
    });
    column->addWidget(booking);
    preview_ = noteText(QString(), QStringLiteral("rental_tariff_preview"));
    column->addWidget(preview_);
    if (state_.selectedCategory == std::optional<std::string>(kNewCategoryChoice)) {
        QLineEdit* name = lineField(state_.newCategoryName, QStringLiteral("new_inventory_category_name"),
                                    QStringLiteral("Электровелосипеды"));
        name->setMaxLength(80);
        edited(name, &TariffEditorDialogState::newCategoryName);
        column->addWidget(captionedField(QStringLiteral("Название новой категории"), name));
    }
    if (categorySelected)
        column->addWidget(
            noteText(QStringLiteral("После подтверждения сервером категория появится в инвентаре, а этот "
                                    "тариф будет использоваться для её прокатов.")));
    error_ = makeDialogErrorLine(QStringLiteral("rental_tariff_error"));
    column->addWidget(error_);
    column->addStretch(1);
    // Fills the preview and puts back the error text kept in the state, so a message is not lost
    // merely because the body was rebuilt.
    refreshPreview();
}

void TariffEditorDialog::refreshPreview() {
    const std::string line = tariffPreview(inputs_, state_);
    preview_->setText(qtText(line));
    preview_->setVisible(!line.empty());
    showDialogError(error_, state_.errorText.value_or(""));
}

void TariffEditorDialog::save() {
    // This only marks the price fields. Whether the dialog may close is decided by the next call,
    // which checks the state and leaves its reason in errorText when it gives no result.
    showPriceRefusals(body_);
    result_ = saveTariffDialog(inputs_, state_);
    if (result_) {
        accept();
        return;
    }
    showDialogError(error_, state_.errorText.value_or(""));
}

ClubPriceDialog::ClubPriceDialog(const TariffDefinition& tariff, QWidget* parent)
    : QDialog(parent), state_(initClubPriceForm(tariff)) {
    QVBoxLayout* outer = frameDialog(this, QStringLiteral("rental_club_price_dialog"),
                                     QStringLiteral("Клубные цены: ") + qtText(tariff.title));
    outer->addWidget(noteText(QStringLiteral("Тестовый черновик. Действующая стоимость прокатов не изменится.")));
    QLineEdit* club = numericField(state_.clubPrice, QStringLiteral("rental_tariff_club_price"));
    connect(club, &QLineEdit::textEdited, this, [this](const QString& text) { state_.clubPrice = text.toStdString(); });
    outer->addWidget(
        captionedField(QStringLiteral("Цена по клубной карте, ₽"), priceWithRefusal(club)));
    // The surcharge field appears under the same condition as the extension line on the tariff
    // cards: a zero extension duration means there is no extension to price.
    if (tariff.extension_duration_minutes > 0) {
        QLineEdit* extension =
            numericField(state_.extensionClubPrice, QStringLiteral("rental_tariff_extension_club_price"));
        connect(extension, &QLineEdit::textEdited, this,
                [this](const QString& text) { state_.extensionClubPrice = text.toStdString(); });
        outer->addWidget(
            captionedField(QStringLiteral("Доплата по карте, ₽"), priceWithRefusal(extension)));
    }
    error_ = makeDialogErrorLine(QStringLiteral("rental_club_price_error"));
    outer->addWidget(error_);
    addButtons(outer, this, QStringLiteral("В черновик"), QStringLiteral("save_club_prices"),
               QStringLiteral("cancel_club_prices"), [this] {
                   // The whole dialog is searched for price fields, as there is no separate body
                   // here. Typing does not clear an earlier error line; it changes with the next
                   // attempt to save.
                   showPriceRefusals(this);
                   result_ = saveClubPrices(state_);
                   if (result_) {
                       accept();
                       return;
                   }
                   showDialogError(error_, state_.errorText.value_or(""));
               });
    resize(460, 300);
}

std::optional<TariffEditorResult> showTariffEditorDialog(QWidget* parent, TariffEditorInputs inputs) {
    ScreenDialog<TariffEditorDialog> dialog(parent, std::move(inputs));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // This is the dialog's own result, not QDialog's integer code of the same name. It holds a
    // value here, because save accepts the dialog only after storing one.
    return dialog->result();
}

std::optional<TariffDefinition> showClubPriceDialog(QWidget* parent, const TariffDefinition& tariff) {
    ScreenDialog<ClubPriceDialog> dialog(parent, tariff);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog->result();
}

}  // namespace nurv
