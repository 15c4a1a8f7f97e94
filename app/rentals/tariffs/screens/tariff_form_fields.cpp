/*
 * Lays out the tariff's text inputs in a two-column grid and moves their texts in and out. The
 * constructor fills the inputs from a TariffFormTexts, and read() writes what was typed over a
 * copy the caller passes, without trimming or parsing. The price inputs are also kept in prices_
 * with their refusal lines, which showPriceRefusals() walks. The free helpers build the captioned
 * rows, the error line and the scroll area, so that a dialog can add its own rows in the same
 * look.
 */
#include "rentals/tariffs/screens/tariff_form_fields.h"

#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

QLineEdit* textField(const std::string& text, const QString& objectName) {
    auto* field = new QLineEdit(QString::fromStdString(text));
    field->setObjectName(objectName);
    return field;
}

QLabel* captionLabel(const QString& text) {
    auto* caption = new QLabel(text);
    // The colour is read once, when the label is made, so a later theme change does not reach an
    // existing caption.
    caption->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 12px; font-weight: 600;")
                               .arg(currentAppColors().textSecondary.name()));
    return caption;
}

}  // namespace

// Returns a box without a parent: the caller has to put it into a layout or give it one. The box's
// own layout is the vertical column, so a caller can append more lines under the field.
QWidget* makeSuffixedField(const QString& caption, QWidget* field, const QString& suffix) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(captionLabel(caption));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(field, 1);
    if (!suffix.isEmpty()) {
        auto* unit = new QLabel(suffix);
        unit->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(currentAppColors().textSecondary.name()));
        row->addWidget(unit);
    }
    // Attaching the row makes the field and its unit children of box; until then the row belongs
    // to no widget and cannot adopt them.
    column->addLayout(row);
    return box;
}

QLabel* makeDialogErrorLine(const QString& objectName) { return makeFieldRefusalLine(objectName); }

void showDialogError(QLabel* line, const std::string& text) {
    line->setText(QString::fromStdString(text));
    line->setVisible(!text.empty());
}

TariffFormFields::TariffFormFields(const TariffFormTexts& texts, QWidget* parent) : QWidget(parent) {
    title_ = textField(texts.title, QStringLiteral("tariff-title"));
    base_ = textField(texts.basePeriod, QStringLiteral("tariff-base-period"));
    step_ = textField(texts.extensionStep, QStringLiteral("tariff-extension-step"));
    regular_ = textField(texts.regularPrice, QStringLiteral("tariff-regular-price"));
    club_ = textField(texts.clubPrice, QStringLiteral("tariff-club-price"));
    extension_ = textField(texts.extensionPrice, QStringLiteral("tariff-extension-price"));
    extensionClub_ = textField(texts.extensionClubPrice, QStringLiteral("tariff-extension-club-price"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addWidget(makeSuffixedField(QStringLiteral("Название тарифа"), title_, QString()), 0, 0, 1, 2);
    grid->addWidget(makeSuffixedField(QStringLiteral("Основной период"), base_, QStringLiteral("мин")), 1, 0);
    grid->addWidget(makeSuffixedField(QStringLiteral("Шаг продления"), step_, QStringLiteral("мин")), 1, 1);
    // The refusal line goes into the box's column and so lands under the input and its "₽". Its
    // name comes from the input's, for example "tariff-club-price-error". Registering the pair in
    // prices_ is what makes showPriceRefusals() check the field, so a new price input must be
    // built through this lambda.
    const auto price = [this](const QString& caption, QLineEdit* field) {
        QWidget* box = makeSuffixedField(caption, field, QStringLiteral("₽"));
        QLabel* refusal = makeFieldRefusalLine(field->objectName() + QStringLiteral("-error"), box);
        box->layout()->addWidget(refusal);
        prices_.emplace_back(field, refusal);
        return box;
    };
    grid->addWidget(price(QStringLiteral("Обычная цена"), regular_), 2, 0);
    grid->addWidget(price(QStringLiteral("Цена по клубной карте"), club_), 2, 1);
    grid->addWidget(price(QStringLiteral("Продление"), extension_), 3, 0);
    grid->addWidget(price(QStringLiteral("Продление по карте"), extensionClub_), 3, 1);
}

bool TariffFormFields::showPriceRefusals() const {
    bool readable = true;
    // The check stands left of "&& readable" on purpose: with the operands swapped, the first
    // refused price would short-circuit the rest and leave their lines showing the outcome of an
    // earlier attempt.
    for (const auto& [field, refusal] : prices_)
        readable = showFieldRefusal(refusal, tariffPriceRefusal(field->text().toStdString())) && readable;
    return readable;
}

// The billing mode, finish time, booking and site values have no input here and come back as the
// caller passed them.
TariffFormTexts TariffFormFields::read(TariffFormTexts texts) const {
    texts.title = title_->text().toStdString();
    texts.basePeriod = base_->text().toStdString();
    texts.extensionStep = step_->text().toStdString();
    texts.regularPrice = regular_->text().toStdString();
    texts.clubPrice = club_->text().toStdString();
    texts.extensionPrice = extension_->text().toStdString();
    texts.extensionClubPrice = extensionClub_->text().toStdString();
    return texts;
}

// The form needs its layout before this call, otherwise the right margin is not widened. The
// scroll area then owns the form.
QScrollArea* makeTariffFormScroll(QWidget* form) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The child selectors reach the form through the viewport and go no deeper, so this rule
    // leaves the inputs inside the form alone.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    form->setAutoFillBackground(false);
    if (QLayout* layout = form->layout()) {
        QMargins margins = layout->contentsMargins();
        // Widens a small margin but never narrows a larger one: 0 becomes 14, while 20 stays 20.
        margins.setRight(std::max(margins.right(), 14));
        layout->setContentsMargins(margins);
    }
    scroll->setWidget(form);
    return scroll;
}

}  // namespace nurv
