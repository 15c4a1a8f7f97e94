/*
 * Edits one tariff as texts in a modal dialog and closes with either checked values or a removal
 * request. The constructor turns the tariff into texts_ and builds the inputs from it. The billing
 * mode is written back to texts_ as soon as it changes, while the other inputs are read only in
 * save(). Both save() and remove() set answer_ before accept(), so an accepted dialog has an
 * answer and a cancelled one has none.
 */
#include "rentals/tariffs/screens/tariff_scheme_editor_dialog.h"

#include "rentals/tariffs/screens/tariff_form_fields.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

using Mode = NurvRentalTariffBillingMode;

// The order here is the order in the combo box. The mode itself travels as item data, so rows can
// be reordered or reworded without changing which mode a row selects.
const std::vector<std::pair<Mode, QString>>& billingModeChoices() {
    static const std::vector<std::pair<Mode, QString>> choices = {
        {Mode::startedPeriods, QStringLiteral("По начатым периодам (почасовой, суточный)")},
        {Mode::fixedPeriod, QStringLiteral("Фиксированный срок (неделя, месяц)")},
        {Mode::untilLocalTime, QStringLiteral("До времени дня (ночной, дневной)")},
    };
    return choices;
}

QLabel* noteLabel(const QString& text, const QString& objectName) {
    auto* note = new QLabel(text);
    note->setObjectName(objectName);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 12px;")
                            .arg(currentAppColors().textSecondary.name()));
    return note;
}

// "Удалить тариф?" with "Отмена" and "Удалить".
bool askTariffRemoval(QWidget* parent, const QString& text) {
    ScreenDialog<QMessageBox> box(parent, QMessageBox::Question, QStringLiteral("Удалить тариф?"), text,
                                  QMessageBox::NoButton);
    box->setObjectName(QStringLiteral("tariff-remove-confirm"));
    box->addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    QPushButton* remove = box->addButton(QStringLiteral("Удалить"), QMessageBox::AcceptRole);
    box.exec();
    // Only a click on the remove button confirms, so "Отмена" and closing the question with Escape
    // both count as no. answered() is tested before box is used again.
    return box.answered() && box->clickedButton() == remove;
}

}  // namespace

// Without a tariff, or with an empty title, the sentence falls back to the plain word: «Тариф»
// исчезнет из этой категории.
QString tariffRemovalText(const std::optional<TariffDefinition>& tariff) {
    const QString title =
        tariff && !tariff->title.empty() ? QString::fromStdString(tariff->title) : QStringLiteral("Тариф");
    return QStringLiteral("«%1» исчезнет из этой категории. Уже оформленные прокаты сохранят свою цену.").arg(title);
}

// Members are initialised in the order the class declares them, so tariff_ is filled before texts_
// reads it. The parameter has been moved from by then, which is why texts_ and the body use
// tariff_. Moving texts_ above tariff_ in the class would break this.
TariffSchemeEditorDialog::TariffSchemeEditorDialog(std::optional<TariffDefinition> tariff, bool bookingOffered,
                                                   QWidget* parent)
    : QDialog(parent),
      tariff_(std::move(tariff)),
      bookingOffered_(bookingOffered),
      texts_(tariffFormTextsFor(tariff_)) {
    setObjectName(QStringLiteral("tariff-scheme-editor"));
    setWindowTitle(tariff_ ? QStringLiteral("Изменить тариф") : QStringLiteral("Новый тариф"));
    setModal(true);
    // The default question can be replaced after construction, because remove() looks the function
    // up at the moment of the click.
    confirmRemoval = [this](const QString& text) { return askTariffRemoval(this, text); };
    const AppColors& colors = currentAppColors();
    setStyleSheet(QStringLiteral("QDialog { background: %1; } QLabel { color: %2; background: transparent; }")
                      .arg(colors.surface.name(), colors.text.name()));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(12);
    auto* heading = new QLabel(windowTitle());
    heading->setObjectName(QStringLiteral("tariff-editor-title"));
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    outer->addWidget(heading);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    mode_ = new QComboBox;
    mode_->setObjectName(QStringLiteral("tariff-billing-mode"));
    for (const auto& [mode, label] : billingModeChoices()) {
        mode_->addItem(label, static_cast<int>(mode));
        if (mode == texts_.billingMode) mode_->setCurrentIndex(mode_->count() - 1);
    }
    column->addWidget(makeSuffixedField(QStringLiteral("Как считается"), mode_, QString()));

    finish_ = new QLineEdit(QString::fromStdString(texts_.finishTime));
    finish_->setObjectName(QStringLiteral("tariff-finish-time"));
    finish_->setPlaceholderText(QStringLiteral("ЧЧ:ММ, например 10:30"));
    finishRow_ = makeSuffixedField(QStringLiteral("Окончание в"), finish_, QString());
    column->addWidget(finishRow_);
    fields_ = new TariffFormFields(texts_);
    column->addWidget(fields_);
    noExtensionNote_ = noteLabel(QStringLiteral("Без продления — шаг и цены продления 0."),
                                 QStringLiteral("tariff-no-extension-note"));
    column->addWidget(noExtensionNote_);
    // When booking is not offered, booking_ stays null, and save() relies on that to answer false.
    if (bookingOffered_) {
        booking_ = new QCheckBox(QStringLiteral("Разрешить бронирование"));
        booking_->setObjectName(QStringLiteral("tariff-booking-allowed"));
        booking_->setChecked(texts_.bookingAllowed);
        column->addWidget(booking_);
    }
    site_ = new QCheckBox(QStringLiteral("Показывать на сайте"));
    site_->setObjectName(QStringLiteral("tariff-show-on-site"));
    site_->setChecked(texts_.shownOnSite);
    column->addWidget(site_);
    column->addWidget(noteLabel(QStringLiteral("Снимите галочку, чтобы скрыть курьерский или другой тариф из "
                                               "онлайн-брони."),
                                QStringLiteral("tariff-show-on-site-note")));
    error_ = makeDialogErrorLine(QStringLiteral("tariff-editor-error"));
    column->addWidget(error_);
    // The form takes the spare height and scrolls, while the heading and the buttons stay outside
    // it and remain in view.
    outer->addWidget(makeTariffFormScroll(body), 1);

    auto* actions = new QHBoxLayout;
    // A tariff that is still being created has nothing to remove, so the button exists only when
    // editing.
    if (tariff_) {
        QPushButton* remove =
            makeAppButton(QStringLiteral("Удалить"), QStringLiteral("tariff-editor-delete"), AppButtonLook::danger);
        connect(remove, &QPushButton::clicked, this, &TariffSchemeEditorDialog::remove);
        actions->addWidget(remove);
    }
    actions->addStretch(1);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("tariff-editor-cancel"), AppButtonLook::text);
    QPushButton* save =
        makeAppButton(QStringLiteral("Сохранить"), QStringLiteral("tariff-editor-save"), AppButtonLook::filled);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &TariffSchemeEditorDialog::save);
    actions->addWidget(cancel);
    actions->addWidget(save);
    outer->addLayout(actions);

    // Connected only after the box is filled. Adding the first item to an empty combo box makes it
    // current and emits this signal, so an earlier connection would overwrite texts_.billingMode:
    // a fixedPeriod tariff would turn into startedPeriods before its own row was added. The
    // handler also needs finishRow_ and noExtensionNote_, which exist by now.
    connect(mode_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        texts_.billingMode = static_cast<Mode>(mode_->itemData(index).toInt());
        showModeFields();
    });
    // The selection made while filling the box did not reach the handler, so the first visibility
    // is set here.
    showModeFields();
    setFixedWidth(kTariffSchemeEditorWidth);
}

// Hiding the finish row does not clear it: switching the mode away and back keeps the typed time.
// save() reads it in every mode, but validateTariffForm() parses it only for untilLocalTime.
void TariffSchemeEditorDialog::showModeFields() {
    finishRow_->setVisible(texts_.billingMode == Mode::untilLocalTime);
    noExtensionNote_->setVisible(texts_.billingMode != Mode::startedPeriods);
}

void TariffSchemeEditorDialog::save() {
    // Starting from texts_ carries over the billing mode, which read() does not touch.
    TariffFormTexts texts = fields_->read(texts_);
    texts.finishTime = finish_->text().toStdString();
    texts.bookingAllowed = booking_ != nullptr && booking_->isChecked();
    texts.shownOnSite = site_->isChecked();
    texts_ = texts;
    // The returned flag is not needed, because validateTariffForm() decides whether the save goes
    // through. This call marks every unreadable price under its own field, while the exception
    // below carries only the first fault found.
    fields_->showPriceRefusals();
    try {
        // A throw leaves answer_ unset, since the assignment never happens; the dialog then stays
        // open with the message and everything typed.
        answer_ = TariffDialogResult{false, validateTariffForm(texts)};
    } catch (const std::exception& error) {
        showDialogError(error_, error.what());
        return;
    }
    accept();
}

void TariffSchemeEditorDialog::remove() {
    // An empty confirmRemoval counts as a no; calling it would throw std::bad_function_call.
    if (!confirmRemoval || !confirmRemoval(tariffRemovalText(tariff_))) return;
    answer_ = TariffDialogResult{true, {}};
    accept();
}

// The answer is copied into the return value before the dialog is destroyed.
std::optional<TariffDialogResult> editCategoryTariffInSchemeDialog(QWidget* parent, bool bookingOffered,
                                                                   const std::optional<TariffDefinition>& tariff) {
    ScreenDialog<TariffSchemeEditorDialog> dialog(parent, tariff, bookingOffered);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog->answer();
}

}  // namespace nurv
