/*
 * Builds the service card form and shows it in an action dialog. The widgets take their values
 * from the shared ServiceCardFields once, when they are built, and write each edit straight back,
 * so the fields and not the widgets hold the state of the card. Anything that changes the fields
 * or the busy state from outside becomes visible through a rebuild, which is why clearing, saving
 * and category editing end with one. The asynchronous actions are started from button clicks and
 * finish on their own.
 */
#include "repairs/screens/services/service_card_dialog.h"

#include "repairs/screens/services/service_card_save.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/forms/field_refusal_line.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The callables are taken by value because the coroutine outlives the click that starts it: its
// frame keeps them while the save is suspended, even if the button and its handler are gone by
// then. An exception from the save skips the rebuild.
QCoro::Task<void> saveThenRebuild(std::function<QCoro::Task<void>()> save, std::function<void()> rebuild) {
    co_await save();
    if (rebuild) rebuild();
}

QCoro::Task<void> editCategoriesThenRebuild(std::function<QCoro::Task<void>(QPointer<QWidget>)> edit,
                                            QPointer<QWidget> form, std::function<void()> rebuild) {
    co_await edit(form);
    if (rebuild) rebuild();
}

}  // namespace

// The fields pointer must not be null, as it is read without a check; the callbacks and the
// rebuild function may be empty. The returned widget has no parent, so the caller has to take
// ownership of it.
QWidget* buildServicePriceItemEditorView(const ServiceCardDialogInputs& inputs, std::function<void()> rebuild) {
    auto* frame = new QWidget();
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(frame);
    body->setObjectName(QStringLiteral("service-card-form"));
    frameLayout->addWidget(body);
    auto* column = new QVBoxLayout(body);
    auto* form = new QFormLayout;
    column->addLayout(form);
    const std::shared_ptr<ServiceCardFields> fields = inputs.fields;
    // Read once per build and applied to the inputs and buttons below; a later change of the busy
    // state shows only after a rebuild.
    const bool busy = inputs.busy && inputs.busy();
    // The pointer to member lets one helper serve the name, price and minutes rows. The helper
    // itself captures by reference and is used only during the build, whereas the inner handler
    // copies the shared pointer and the member, since it runs long afterwards.
    const auto line = [&](const char* name, const QString& caption, std::string ServiceCardFields::*member) {
        auto* edit = new QLineEdit(QString::fromStdString((*fields).*member), body);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setEnabled(!busy);
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [fields, member](const QString& text) { (*fields).*member = text.toStdString(); });
        form->addRow(caption, edit);
    };
    line("service-card-name", QStringLiteral("Название"), &ServiceCardFields::name);
    auto* category = new QComboBox(body);
    category->setObjectName(QStringLiteral("service-card-category"));
    category->setEditable(true);
    const std::vector<std::string> names = inputs.categoryNames ? inputs.categoryNames() : std::vector<std::string>{};
    for (const std::string& name : names) category->addItem(QString::fromStdString(name));
    // The box is editable, so a category that is missing from the list is still shown as text.
    category->setCurrentText(QString::fromStdString(fields->category));
    category->setEnabled(!busy);
    // Connected only after the box is filled: adding the first item to an empty combo box selects
    // it, and a handler already in place would overwrite the card's category with that name.
    QObject::connect(category, &QComboBox::currentTextChanged, category,
                     [fields](const QString& text) { fields->category = text.toStdString(); });
    form->addRow(QStringLiteral("Категория"), category);
    if (inputs.editCategories && inputs.categoryListEditable && inputs.categoryListEditable()) {
        auto* editList = new QPushButton(QStringLiteral("Изменить список категорий"), body);
        editList->setObjectName(QStringLiteral("service-categories-edit-list"));
        editList->setEnabled(!busy);
        // The guarded pointer turns null if this form is destroyed, for example by a rebuild,
        // before it is used as the parent for the category editing.
        QPointer<QWidget> shownForm(body);
        QObject::connect(editList, &QPushButton::clicked, editList, [edit = inputs.editCategories, shownForm, rebuild] {
            static_cast<void>(editCategoriesThenRebuild(edit, shownForm, rebuild));
        });
        auto* editRow = new QHBoxLayout;
        editRow->addWidget(editList);
        editRow->addStretch(1);
        form->addRow(QString(), editRow);
    }
    auto* description = new QPlainTextEdit(QString::fromStdString(fields->description), body);
    description->setObjectName(QStringLiteral("service-card-description"));
    description->setFixedHeight(72);
    description->setEnabled(!busy);
    // The signal of a plain text edit carries no text, so the handler reads it back from the
    // widget. The widget is also the connection's context, so the raw pointer is not used after it
    // is gone.
    QObject::connect(description, &QPlainTextEdit::textChanged, description,
                     [fields, description] { fields->description = description->toPlainText().toStdString(); });
    form->addRow(QStringLiteral("Описание"), description);
    line("service-card-price", QStringLiteral("Цена, ₽"), &ServiceCardFields::price);
    QLabel* priceRefusal = makeFieldRefusalLine(QStringLiteral("service-card-price-error"), body);
    form->addRow(QString(), priceRefusal);
    line("service-card-minutes", QStringLiteral("Минут"), &ServiceCardFields::laborMinutes);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* clear = new QPushButton(QStringLiteral("Очистить"), body);
    clear->setObjectName(QStringLiteral("service-card-clear"));
    clear->setEnabled(!busy);
    auto* save = new QPushButton(QStringLiteral("Сохранить"), body);
    save->setObjectName(QStringLiteral("service-card-save"));
    save->setEnabled(!busy);
    save->setDefault(true);
    // The fields are cleared first, because the rebuilt form takes its texts from them.
    QObject::connect(clear, &QPushButton::clicked, clear, [clearFields = inputs.clear, rebuild] {
        if (clearFields) clearFields();
        if (rebuild) rebuild();
    });
    // The price is checked on the click, before the save starts, so the message can appear in the
    // row under the price while the typed text stays in place. The other fields are not looked at
    // here.
    QObject::connect(save, &QPushButton::clicked, save, [saveCard = inputs.save, rebuild, fields, priceRefusal] {
        // A price the field cannot read is refused under it and nothing is saved.
        if (!showFieldRefusal(priceRefusal, serviceCardPriceRefusal(fields->price))) return;
        // The task is dropped on purpose: a QCoro task runs on without being awaited, and the
        // rebuild follows inside it.
        if (saveCard) static_cast<void>(saveThenRebuild(saveCard, rebuild));
    });
    buttons->addWidget(clear);
    buttons->addWidget(save);
    column->addLayout(buttons);
    return frame;
}

QCoro::Task<void> showServiceCardDialog(QPointer<QWidget> parent, ServiceCardDialogInputs inputs, QString title) {
    ActionDialogOptions options;
    options.width = 520;
    // The builder copies the inputs, but the copies share one ServiceCardFields, so a form built
    // again shows what was typed before.
    DialogContentBuilder content = [inputs](DialogRebuild rebuild) -> QWidget* {
        return buildServicePriceItemEditorView(inputs, std::move(rebuild));
    };
    co_await showActionDialog(parent, std::move(content), std::move(title), options);
}

}  // namespace nurv
