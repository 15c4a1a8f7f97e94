#include "ui/catalog/catalog_item_editor_panels.h"

#include "core/base/text.h"
#include "core/text/typed_decimal.h"
#include "ui/controls/app_buttons.h"
#include "ui/fields/select_field.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/forms/form_layout_blocks.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QString fieldStyle() {
    const AppColors& colors = currentAppColors();
    return QStringLiteral(
               "QLineEdit,QPlainTextEdit{background:%1;color:%2;border:1px solid %3;border-radius:10px;"
               "padding:7px 10px;}QLineEdit:disabled,QPlainTextEdit:disabled{color:%4;background:%5;}")
        .arg(colors.fieldFill.name(), colors.text.name(), colors.borderStrong.name(), colors.textMuted.name(),
             colors.surfaceMuted.name());
}

QLineEdit* makeLine(const QString& key, QWidget* parent, const EditorTextSetter& setter, const char* field) {
    auto* line = new QLineEdit(parent);
    line->setObjectName(key);
    line->setStyleSheet(fieldStyle());
    const std::string name = field;
    QObject::connect(line, &QLineEdit::textEdited, line, [setter, name](const QString& text) {
        if (setter) setter(name, text.toStdString());
    });
    return line;
}

// A whole count as typed: what is no count is refused under the field on
// the save, never dropped while typing ("-5" stays "-5").
void digitsOnly(QLineEdit* line) { line->setInputMethodHints(Qt::ImhDigitsOnly); }

// The refusal of a typed whole count that may be left empty: digits only, at
// most `most`.
std::optional<std::string> wholeCountRefusal(const QLineEdit* line, const char* unreadable, std::int64_t most,
                                             const char* tooLarge) {
    const std::string typed = trimText(line->text().toStdString());
    if (typed.empty()) return std::nullopt;
    if (typed.find_first_not_of("0123456789") != std::string::npos) return std::string(unreadable);
    const std::optional<std::int64_t> count = readTypedScaledInteger(typed, 0);
    if (!count || *count > most) return std::string(tooLarge);
    return std::nullopt;
}

// A price as typed: whatever the reader cannot take is refused under the
// field on the save, not swallowed while typing.
void moneyOnly(QLineEdit* line) { line->setInputMethodHints(Qt::ImhFormattedNumbersOnly); }

// The most minutes of labour a service takes: as long as the longest tariff.
constexpr std::int64_t kMaxServiceMinutes = 129600;

// A captioned field with its refusal line under it.
QWidget* refusedFieldBlock(const char* caption, QLineEdit* line, QLabel* refusal, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    lines->addWidget(makeLabeledBlock(caption, line, block));
    lines->addWidget(refusal);
    return block;
}

// The refusal of a typed price: typedMoneyRefusal, or a negative price.
std::optional<std::string> priceRefusal(const QLineEdit* line) {
    const std::string typed = line->text().toStdString();
    if (std::optional<std::string> refusal = typedMoneyRefusal(typed)) return refusal;
    if (*readTypedKopecks(typed) < 0) return std::string("Цена не может быть отрицательной.");
    return std::nullopt;
}

void showText(QLineEdit* line, const std::string& text) {
    if (line->text().toStdString() != text) line->setText(q(text));
}

QLabel* makeTitle(QWidget* parent, const QString& key) {
    auto* title = new QLabel(parent);
    title->setObjectName(key);
    QFont font = title->font();
    font.setBold(true);
    font.setPixelSize(18);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("color:%1;").arg(currentAppColors().text.name()));
    return title;
}

// A titled card holding fields one under the other.
QVBoxLayout* addSection(QVBoxLayout* column, QWidget* parent, const QString& caption) {
    const AppColors& colors = currentAppColors();
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("editor-section"));
    card->setStyleSheet(QStringLiteral("QFrame#editor-section{background:%1;border:1px solid %2;border-radius:14px;}")
                            .arg(colors.surface.name(), colors.border.name()));
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(14, 12, 14, 14);
    inner->setSpacing(10);
    auto* label = new QLabel(caption, card);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color:%1;").arg(colors.text.name()));
    inner->addWidget(label);
    column->addWidget(card);
    return inner;
}

QLabel* makeNote(QWidget* parent, const QString& key, const QString& text) {
    auto* note = new QLabel(text, parent);
    note->setObjectName(key);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(currentAppColors().textSecondary.name()));
    return note;
}

std::vector<SelectMenuItem> textItems(const std::vector<std::string>& names) {
    std::vector<SelectMenuItem> items;
    for (const std::string& name : names) items.push_back({QVariant(q(name)), q(name), true});
    return items;
}

}  // namespace

ServicePriceItemEditorView::ServicePriceItemEditorView(ServicePriceItemEditorInputs inputs,
                                                       ServicePriceItemEditorOwner owner, QWidget* parent)
    : QWidget(parent), owner_(std::move(owner)) {
    setObjectName(QStringLiteral("service-price-item-editor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    title_ = makeTitle(this, QStringLiteral("service-editor-title"));
    newAction_ = makeAppButton(QStringLiteral("Новая услуга"), QStringLiteral("service-editor-new"),
                               AppButtonLook::outlined, this);
    connect(newAction_, &QPushButton::clicked, this, [this] {
        if (!inputs_.busy && owner_.startNew) owner_.startNew();
    });
    column->addWidget(new ResponsiveHeaderBar(title_, {newAction_}, 0, this));

    QVBoxLayout* section = addSection(column, this, QStringLiteral("Позиция прайса"));
    name_ = makeLine(QStringLiteral("service-name"), this, owner_.setText, "name");
    section->addWidget(makeLabeledBlock("Название услуги", name_, this));
    SelectFieldOptions options;
    options.hint = QStringLiteral("Категория");
    category_ = new SelectField(
        std::nullopt, {},
        [this](const QVariant& value) {
            if (owner_.setText) owner_.setText("category", value.isValid() ? value.toString().toStdString() : "");
        },
        options, this);
    category_->setObjectName(QStringLiteral("service-category"));
    price_ = makeLine(QStringLiteral("service-price"), this, owner_.setText, "price");
    moneyOnly(price_);
    priceRefusal_ = makeFieldRefusalLine(QStringLiteral("service-price-error"), this);
    minutes_ = makeLine(QStringLiteral("service-minutes"), this, owner_.setText, "minutes");
    digitsOnly(minutes_);
    minutesRefusal_ = makeFieldRefusalLine(QStringLiteral("service-minutes-error"), this);
    section->addWidget(new FormFieldRow(
        {makeLabeledBlock("Категория", category_, this), refusedFieldBlock("Цена", price_, priceRefusal_, this),
         refusedFieldBlock("Минуты", minutes_, minutesRefusal_, this)},
        this));
    editList_ = makeAppButton(QStringLiteral("Изменить список категорий"),
                              QStringLiteral("service-categories-edit-list"), AppButtonLook::text, this);
    connect(editList_, &QPushButton::clicked, this, [this] {
        if (!inputs_.busy && owner_.editCategoryList) owner_.editCategoryList();
    });
    section->addWidget(editList_, 0, Qt::AlignLeft);
    description_ = makeLine(QStringLiteral("service-description"), this, owner_.setText, "description");
    connect(description_, &QLineEdit::returnPressed, this, &ServicePriceItemEditorView::submitUnlessBusy);
    section->addWidget(makeLabeledBlock("Описание", description_, this));

    submit_ = makeAppButton(QString(), QStringLiteral("service-editor-submit"), AppButtonLook::filled, this);
    connect(submit_, &QPushButton::clicked, this, &ServicePriceItemEditorView::submitUnlessBusy);
    column->addWidget(submit_, 0, Qt::AlignLeft);
    column->addStretch(1);
    apply(std::move(inputs));
}

void ServicePriceItemEditorView::submitUnlessBusy() {
    if (inputs_.busy) return;
    // A price or minutes the reader refuses stay as typed and are refused
    // under their fields.
    const bool priceRead = showFieldRefusal(priceRefusal_, priceRefusal(price_));
    const bool minutesRead =
        showFieldRefusal(minutesRefusal_, wholeCountRefusal(minutes_, "Введите минуты цифрами, например 30.",
                                                            kMaxServiceMinutes, "Минут не может быть больше 129600."));
    if (priceRead && minutesRead && owner_.save) owner_.save();
}

void ServicePriceItemEditorView::apply(ServicePriceItemEditorInputs inputs) {
    inputs_ = std::move(inputs);
    const bool isNew = !inputs_.editedServiceId.has_value();
    const bool idle = !inputs_.busy;
    title_->setText(isNew ? QStringLiteral("Новая услуга") : QStringLiteral("Услуга"));
    newAction_->setEnabled(idle);
    showText(name_, inputs_.texts.name);
    category_->setItems(textItems(serviceCategoryChoices(inputs_.categoryNames, inputs_.texts.category)));
    category_->setValue(inputs_.texts.category.empty() ? std::nullopt
                                                       : std::optional<QVariant>(QVariant(q(inputs_.texts.category))));
    category_->setEnabled(idle);
    showText(price_, inputs_.texts.price);
    showText(minutes_, inputs_.texts.minutes);
    editList_->setVisible(inputs_.categoryListEditable && owner_.editCategoryList);
    editList_->setEnabled(idle);
    showText(description_, inputs_.texts.description);
    submit_->setText(isNew ? QStringLiteral("Добавить услугу") : QStringLiteral("Сохранить услугу"));
    submit_->setEnabled(idle);
}

SparePartEditor::SparePartEditor(SparePartEditorInputs inputs, SparePartEditorOwner owner, QWidget* parent)
    : QWidget(parent), owner_(std::move(owner)) {
    setObjectName(QStringLiteral("spare-part-editor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    title_ = makeTitle(this, QStringLiteral("part-editor-title"));
    newAction_ = makeAppButton(QStringLiteral("Новая запчасть"), QStringLiteral("part-editor-new"),
                               AppButtonLook::outlined, this);
    connect(newAction_, &QPushButton::clicked, this, [this] {
        if (state_.newActionEnabled && owner_.startNew) owner_.startNew();
    });
    column->addWidget(new ResponsiveHeaderBar(title_, {newAction_}, 0, this));

    QVBoxLayout* stock = addSection(column, this, QStringLiteral("Складская позиция"));
    pointBlock_ = new QWidget(this);
    auto* pointColumn = new QVBoxLayout(pointBlock_);
    pointColumn->setContentsMargins(0, 0, 0, 0);
    pointColumn->setSpacing(6);
    point_ = new SelectField(
        std::nullopt, {},
        [this](const QVariant& value) {
            if (!owner_.choosePoint) return;
            const std::string id = value.isValid() ? value.toString().toStdString() : std::string();
            for (const SparePartPoint& point : inputs_.points) {
                if (std::to_string(point.id) == id) return owner_.choosePoint(point);
            }
            owner_.choosePoint(std::nullopt);
        },
        {}, pointBlock_);
    point_->setObjectName(QStringLiteral("part-point"));
    // A dialog short of height squeezes the panel; the choice keeps its own.
    point_->setMinimumHeight(point_->sizeHint().height());
    pointColumn->addWidget(makeLabeledBlock("Точка", point_, pointBlock_));
    pointNote_ = makeNote(pointBlock_, QStringLiteral("part-point-note"),
                          QStringLiteral("Выберите точку, к которой относится запчасть."));
    pointColumn->addWidget(pointNote_);
    stock->addWidget(pointBlock_);
    name_ = makeLine(QStringLiteral("part-name"), this, owner_.setText, "name");
    stock->addWidget(makeLabeledBlock("Название запчасти", name_, this));
    article_ = makeLine(QStringLiteral("part-article"), this, owner_.setText, "article");
    category_ = new SelectField(
        std::nullopt, {},
        [this](const QVariant& value) {
            if (owner_.setText)
                owner_.setText("category", value.isValid() ? value.toString().toStdString() : kNoPartCategory);
        },
        {}, this);
    stock->addWidget(new FormFieldRow(
        {makeLabeledBlock("Артикул", article_, this), makeLabeledBlock("Категория", category_, this)}, this));
    editList_ = makeAppButton(QStringLiteral("Изменить список категорий"), QStringLiteral("part-categories-edit-list"),
                              AppButtonLook::text, this);
    connect(editList_, &QPushButton::clicked, this, [this] {
        if (!inputs_.busy && owner_.editCategoryList) owner_.editCategoryList();
    });
    stock->addWidget(editList_, 0, Qt::AlignLeft);
    quantity_ = makeLine(QStringLiteral("part-quantity"), this, owner_.setText, "quantity");
    digitsOnly(quantity_);
    quantityRefusal_ = makeFieldRefusalLine(QStringLiteral("part-quantity-error"), this);
    stock->addWidget(refusedFieldBlock("Кол-во", quantity_, quantityRefusal_, this));
    quantityNote_ = makeNote(this, QStringLiteral("part-quantity-note"),
                             QStringLiteral("Остаток меняется через «Внести на остатки» или «Списать»"));
    stock->addWidget(quantityNote_);
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QStringLiteral("part-description"));
    description_->setPlaceholderText(QStringLiteral("Материал, совместимость, особенности"));
    description_->setStyleSheet(fieldStyle());
    description_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int line = description_->fontMetrics().lineSpacing();
    description_->setMinimumHeight(3 * line + 20);
    description_->setMaximumHeight(5 * line + 20);
    connect(description_, &QPlainTextEdit::textChanged, this, [this] {
        const std::string text = description_->toPlainText().toStdString();
        if (text != inputs_.texts.description && owner_.setText) owner_.setText("description", text);
    });
    stock->addWidget(makeLabeledBlock("Описание запчасти", description_, this));

    QVBoxLayout* prices = addSection(column, this, QStringLiteral("Цены"));
    purchasePrice_ = makeLine(QStringLiteral("part-purchase-price"), this, owner_.setText, "purchase_price");
    moneyOnly(purchasePrice_);
    salePrice_ = makeLine(QStringLiteral("part-sale-price"), this, owner_.setText, "sale_price");
    moneyOnly(salePrice_);
    connect(salePrice_, &QLineEdit::returnPressed, this, &SparePartEditor::submitWhenEnabled);
    purchasePriceRefusal_ = makeFieldRefusalLine(QStringLiteral("part-purchase-price-error"), this);
    salePriceRefusal_ = makeFieldRefusalLine(QStringLiteral("part-sale-price-error"), this);
    prices->addWidget(new FormFieldRow({refusedFieldBlock("Закуп", purchasePrice_, purchasePriceRefusal_, this),
                                        refusedFieldBlock("Продажа", salePrice_, salePriceRefusal_, this)},
                                       this));

    submit_ = makeAppButton(QString(), QStringLiteral("part-editor-submit"), AppButtonLook::filled, this);
    connect(submit_, &QPushButton::clicked, this, &SparePartEditor::submitWhenEnabled);
    column->addWidget(submit_, 0, Qt::AlignLeft);
    column->addStretch(1);
    apply(std::move(inputs));
}

void SparePartEditor::submitWhenEnabled() {
    if (!state_.saveEnabled) return;
    // Both prices are checked, so each refusal shows at once; nothing is
    // saved while either is refused.
    const bool purchaseRead = showFieldRefusal(purchasePriceRefusal_, priceRefusal(purchasePrice_));
    const bool saleRead = showFieldRefusal(salePriceRefusal_, priceRefusal(salePrice_));
    // The stock of a new card, when the field takes one.
    const bool quantityRead =
        !state_.quantityEnabled ||
        showFieldRefusal(quantityRefusal_, wholeCountRefusal(quantity_, "Введите количество цифрами, например 3.",
                                                             kMaxStockQuantity, kStockQuantityTooLargeText));
    if (purchaseRead && saleRead && quantityRead && owner_.save) owner_.save();
}

void SparePartEditor::apply(SparePartEditorInputs inputs) {
    inputs_ = std::move(inputs);
    state_ = sparePartEditorState(inputs_);
    title_->setText(q(state_.title));
    newAction_->setEnabled(state_.newActionEnabled);

    pointBlock_->setVisible(state_.pointSelectShown);
    std::vector<SelectMenuItem> points = {{QVariant(QString()), QStringLiteral("Выберите точку"), true}};
    for (const SparePartPoint& point : inputs_.points)
        points.push_back({QVariant(QString::number(point.id)), q(point.name), true});
    point_->setItems(std::move(points));
    point_->setValue(QVariant(inputs_.chosenPointId ? QString::number(*inputs_.chosenPointId) : QString()));
    point_->setEnabled(state_.pointSelectEnabled);
    pointNote_->setVisible(state_.pointNoteShown);

    showText(name_, inputs_.texts.name);
    name_->setEnabled(state_.fieldsEnabled);
    showText(article_, inputs_.texts.article);
    article_->setEnabled(state_.fieldsEnabled);
    category_->setObjectName(q(state_.categoryKey));
    category_->setItems(textItems(inputs_.categoryNames));
    category_->setValue(QVariant(q(state_.shownCategory)));
    category_->setEnabled(state_.fieldsEnabled);
    editList_->setVisible(inputs_.categoryListEditable && owner_.editCategoryList);
    editList_->setEnabled(!inputs_.busy);
    showText(quantity_, inputs_.texts.quantity);
    quantity_->setEnabled(state_.quantityEnabled);
    quantityNote_->setVisible(state_.quantityNoteShown);
    if (description_->toPlainText().toStdString() != inputs_.texts.description) {
        const QSignalBlocker quiet(description_);
        description_->setPlainText(q(inputs_.texts.description));
    }
    description_->setEnabled(state_.fieldsEnabled);
    showText(purchasePrice_, inputs_.texts.purchasePrice);
    purchasePrice_->setEnabled(state_.fieldsEnabled);
    showText(salePrice_, inputs_.texts.salePrice);
    salePrice_->setEnabled(state_.fieldsEnabled);
    submit_->setText(q(state_.submitLabel));
    submit_->setEnabled(state_.saveEnabled);
}

}  // namespace nurv
