/*
 * Builds a modal form over a working state derived from the input and hands back a settings map
 * only when saving yields one. The constructor sets up the lasting frame (title, scroll area,
 * buttons), while rebuild() replaces the scrolled body with a new one made from state_. A pencil
 * or add button calls an editor callback, whose answer is merged into state_ before the body is
 * rebuilt. The check box and the quantity field write straight into state_ instead, so a later
 * rebuild shows what was entered.
 */
#include "rentals/screens/details/category_rental_details_dialog.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

// HexArgb keeps the alpha channel, which the plain name() would drop: red at alpha 128 becomes
// "#80ff0000", a form style sheets accept.
QString categoryRentalDetailsDialogColorName(const QColor& color) { return color.name(QColor::HexArgb); }

// A label made without a parent is owned by nobody until a layout with a widget takes it in.
QLabel* label(const QString& text, const QString& style, QWidget* parent = nullptr) {
    auto* widget = new QLabel(text, parent);
    widget->setWordWrap(true);
    widget->setStyleSheet(style);
    return widget;
}

QFrame* divider() {
    auto* line = new QFrame();
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("background: %1;").arg(categoryRentalDetailsDialogColorName(currentAppColors().border)));
    return line;
}

// The glyph is set as text before showGlyphAsDrawnIcon(), which is handed only the button, a
// colour and a size. The tooltip carries the meaning, as the button shows no words.
QToolButton* pencilButton(const QString& tooltip, const QString& objectName) {
    auto* button = new QToolButton();
    button->setObjectName(objectName);
    button->setText(QStringLiteral("✎"));
    showGlyphAsDrawnIcon(button, currentAppColors().primary, 16);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setStyleSheet(
        QStringLiteral("color: %1;").arg(categoryRentalDetailsDialogColorName(currentAppColors().primary)));
    return button;
}

// A row of title and summary with a pencil button, keyed by its object name.
QWidget* editableRow(const QString& key, const QString& title, const QString& summary, QToolButton* pencil) {
    const AppColors& colors = currentAppColors();
    auto* row = new QFrame();
    row->setObjectName(key);
    // The rule is tied to the row's object name because QLabel is itself a QFrame: a bare QFrame
    // selector would draw the border and background around both labels too. The key therefore has
    // to work as a style sheet id. The multi-argument arg() fills all places in one pass, so a
    // "%2" inside the key would stay as it is.
    row->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                           .arg(key, categoryRentalDetailsDialogColorName(colors.surfaceSubtle),
                                categoryRentalDetailsDialogColorName(colors.border)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 8, 8);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(label(
        title, QStringLiteral("color: %1; font-weight: 600;").arg(categoryRentalDetailsDialogColorName(colors.text))));
    texts->addWidget(
        label(summary, QStringLiteral("color: %1;").arg(categoryRentalDetailsDialogColorName(colors.textSecondary))));
    layout->addLayout(texts, 1);
    layout->addWidget(pencil);
    return row;
}

QPushButton* addButton(const QString& text, const QString& objectName) {
    auto* button = new QPushButton(QStringLiteral("+ ") + text);
    button->setObjectName(objectName);
    // The disabled colour has to be spelled out, since the rule for QPushButton would otherwise
    // colour a disabled button like an active one; the special price button is disabled while
    // there are no tariffs.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                         "text-align: left; padding: 6px 4px; } QPushButton:disabled { color: %2; }")
                              .arg(categoryRentalDetailsDialogColorName(currentAppColors().primary),
                                   categoryRentalDetailsDialogColorName(currentAppColors().textMuted)));
    return button;
}

}  // namespace

// Members are initialised in the order of their declaration, so input_ must stay declared before
// state_, which is computed from the member and not from the parameter already moved from.
CategoryRentalDetailsDialog::CategoryRentalDetailsDialog(CategoryRentalDetailsInput input,
                                                         CategoryRentalDetailsEditors editors, QWidget* parent)
    : QDialog(parent),
      input_(std::move(input)),
      editors_(std::move(editors)),
      state_(categoryRentalDetailsState(input_)) {
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("category-rental-details"));
    setWindowTitle(QStringLiteral("Тарифы и настройки: «") + toQString(input_.name) + QStringLiteral("»"));
    setModal(true);
    // The theme's check boxes, fields and buttons: a dialog is a window of its
    // own and does not inherit the window's palette.
    applyActiveTheme(this);
    // Appended to the sheet the dialog already carries, so the styles set before this line stay in
    // force. For the same reason it has to come after applyActiveTheme().
    setStyleSheet(styleSheet() + QStringLiteral("QDialog#category-rental-details { background: %1; }")
                                     .arg(categoryRentalDetailsDialogColorName(colors.surface)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->addWidget(label(windowTitle(), QStringLiteral("color: %1; font-size: 18px; font-weight: 600;")
                                               .arg(categoryRentalDetailsDialogColorName(colors.text))));
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("rental-details-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The second selector reaches the holder through the viewport (scroll area, viewport, holder);
    // without it they could paint a background of their own over the dialog's surface.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* holder = new QWidget();
    // The content has a fixed width and the horizontal bar is off, so anything wider than the
    // viewport would be out of reach. The extra 8 px in the minimum width below leave room beside
    // the 560 px column for the vertical bar.
    holder->setFixedWidth(kCategoryRentalDetailsWidth);
    column_ = new QVBoxLayout(holder);
    column_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(holder);
    scroll->setMinimumWidth(kCategoryRentalDetailsWidth + 8);
    layout->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout();
    actions->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Отмена"));
    cancel->setObjectName(QStringLiteral("rental-details-cancel"));
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                         "padding: 8px 14px; }")
                              .arg(categoryRentalDetailsDialogColorName(colors.primary)));
    connect(cancel, &QPushButton::clicked, this, [this] {
        answer_.reset();
        reject();
    });
    auto* done = new QPushButton(QStringLiteral("Готово"));
    done->setObjectName(QStringLiteral("rental-details-done"));
    done->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 14px; "
                                       "padding: 8px 18px; }")
                            .arg(categoryRentalDetailsDialogColorName(colors.onPrimary),
                                 categoryRentalDetailsDialogColorName(colors.primary)));
    // Goes to save() and not to accept(), so a state that yields no answer keeps the dialog open.
    connect(done, &QPushButton::clicked, this, &CategoryRentalDetailsDialog::save);
    actions->addWidget(cancel);
    actions->addWidget(done);
    layout->addLayout(actions);
    // Needs column_, so it comes after the scroll area is set up; this first call finds no body to
    // remove.
    rebuild();
    // With the side margins of 20 + 20 the 608 px width leaves 568 for the scroll area, exactly
    // its minimum of 560 + 8.
    resize(kCategoryRentalDetailsWidth + 48, 640);
}

// Makes the whole body anew from state_, so each change to the lists ends with a call to it.
// Pointers to widgets inside the body must not be kept across calls; the handlers that hold one
// belong to widgets of the same body.
void CategoryRentalDetailsDialog::rebuild() {
    const AppColors& colors = currentAppColors();
    if (body_ != nullptr) {
        column_->removeWidget(body_);
        // Deletion waits for the event loop because a rebuild can run inside the clicked signal of
        // a button in this very body; deleting at once would destroy the sender while it is still
        // emitting.
        body_->deleteLater();
    }
    body_ = new QWidget();
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString mutedStyle =
        QStringLiteral("color: %1;").arg(categoryRentalDetailsDialogColorName(colors.textSecondary));

    for (const TariffDefinition& tariff : state_.tariffs) {
        const QString key = QStringLiteral("rental-details-tariff-") + toQString(tariff.id);
        QToolButton* pencil = pencilButton(QStringLiteral("Изменить тариф"), key + QStringLiteral("-edit"));
        // The tariff is captured by value: the merge changes the state while this handler is still
        // running, and a reference into the list could dangle.
        connect(pencil, &QToolButton::clicked, this, [this, tariff] { editCategoryTariffFromDetails(tariff); });
        column->addWidget(editableRow(key, toQString(tariff.title), toQString(tariffSummaryText(tariff)), pencil));
    }
    QPushButton* addTariff = addButton(QStringLiteral("Добавить тариф"), QStringLiteral("rental-details-add-tariff"));
    connect(addTariff, &QPushButton::clicked, this, [this] { editCategoryTariffFromDetails(std::nullopt); });
    column->addWidget(addTariff);
    column->addWidget(divider());

    if (input_.parentCategoryId) {
        column->addWidget(label(QStringLiteral("Бесплатно штук к основной категории"),
                                QStringLiteral("color: %1;").arg(categoryRentalDetailsDialogColorName(colors.text))));
        auto* included = new QLineEdit(toQString(state_.includedQuantityText));
        included->setObjectName(QStringLiteral("rental-details-included"));
        included->setPlaceholderText(QStringLiteral("Например, аккумулятор к электровелосипеду"));
        // Only a hint to on-screen keyboards; other characters can still be typed, and the text is
        // kept as entered.
        included->setInputMethodHints(Qt::ImhDigitsOnly);
        // The refusal right under the field; typed again, it follows the text.
        QLabel* refusal = makeFieldRefusalLine(QStringLiteral("rental-details-included-error"));
        keepFieldRefusalRoom(refusal);
        showFieldRefusal(refusal, state_.includedQuantityRefusal);
        // textEdited fires for the user's edits only, not for text set by code. An entry is not
        // checked while no refusal stands; once one does, each edit checks it again, and when it
        // clears the checks stop until a refusal is set anew.
        connect(included, &QLineEdit::textEdited, this, [this, refusal](const QString& text) {
            state_.includedQuantityText = toStdString(text);
            if (!state_.includedQuantityRefusal) return;
            state_.includedQuantityRefusal = includedQuantityRefusal(state_.includedQuantityText);
            showFieldRefusal(refusal, state_.includedQuantityRefusal);
        });
        column->addWidget(included);
        column->addWidget(refusal);
    } else {
        auto* prompt = new QCheckBox(QStringLiteral("Спрашивать комплектацию при выдаче"));
        prompt->setObjectName(QStringLiteral("rental-details-prompt"));
        // An unset prompt shows as unchecked. The handler is connected after this call, so showing
        // the value does not write false into the state: it stays unset until the user toggles the
        // box.
        prompt->setChecked(state_.equipmentPrompt.value_or(false));
        prompt->setStyleSheet(QStringLiteral("color: %1;").arg(categoryRentalDetailsDialogColorName(colors.text)));
        connect(prompt, &QCheckBox::toggled, this, [this](bool on) { state_.equipmentPrompt = on; });
        column->addWidget(prompt);
        column->addWidget(divider());
        column->addWidget(label(
            QStringLiteral("Особые цены"),
            QStringLiteral("color: %1; font-weight: 600;").arg(categoryRentalDetailsDialogColorName(colors.text))));
        column->addWidget(label(QStringLiteral("Свои тарифы для выбранных единиц категории, например «Премиум» для "
                                               "дорогой модели. Выданный прокат доходит по условиям выдачи."),
                                mutedStyle));
        for (const CategoryPriceVariant& variant : state_.priceVariants) {
            const QString key = QStringLiteral("rental-details-variant-") + toQString(variant.id);
            // Only the first tariff is summed up, and the empty list is caught first because
            // front() on it is undefined. A variant with 3 units and no tariffs reads "3 ед. · нет
            // тарифа".
            const std::string first =
                variant.tariffs.empty() ? std::string("нет тарифа") : tariffSummaryText(variant.tariffs.front());
            const QString summary =
                QString::number(variant.bike_ids.size()) + QStringLiteral(" ед. · ") + toQString(first);
            QToolButton* pencil = pencilButton(QStringLiteral("Изменить особую цену"), key + QStringLiteral("-edit"));
            connect(pencil, &QToolButton::clicked, this, [this, variant] { openSpecialPriceVariantEditor(variant); });
            column->addWidget(editableRow(key, toQString(variant.name), summary, pencil));
        }
        QPushButton* addVariant =
            addButton(QStringLiteral("Добавить особую цену"), QStringLiteral("rental-details-add-variant"));
        // Evaluated at every rebuild, so adding the first tariff enables the button at once.
        addVariant->setEnabled(!state_.tariffs.empty());
        connect(addVariant, &QPushButton::clicked, this, [this] { openSpecialPriceVariantEditor(std::nullopt); });
        column->addWidget(addVariant);
    }
    if (!state_.errorText.empty()) {
        QLabel* error = label(toQString(state_.errorText),
                              QStringLiteral("color: %1;").arg(categoryRentalDetailsDialogColorName(colors.danger)));
        error->setObjectName(QStringLiteral("rental-details-error"));
        column->addWidget(error);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column->addStretch();
    column_->addWidget(body_);
    // A widget added to a dialog already on screen stays hidden until shown.
    body_->show();
}

// No tariff means a new one. An existing tariff keeps its own audience, while a new one gets it
// from the category id; the editor's first argument is true for a category without a parent.
void CategoryRentalDetailsDialog::editCategoryTariffFromDetails(std::optional<TariffDefinition> tariff) {
    if (!editors_.tariffEditor) return;
    const NurvRentalTariffAudience audience = tariff ? tariff->audience : tariffAudienceForCategoryKind(input_.id);
    const std::optional<TariffDialogResult> answer =
        editors_.tariffEditor(!input_.parentCategoryId.has_value(), audience, tariff);
    // The dialog may have been closed while the editor was open; its answer is then dropped, as is
    // a cancelled one, and the state stays as it was.
    if (!answer || !isVisible()) return;
    mergeTariffAnswer(state_, input_, tariff, *answer);
    rebuild();
}

// No variant means a new one. The editor also gets the category's current tariffs, including
// changes made here and not yet saved.
void CategoryRentalDetailsDialog::openSpecialPriceVariantEditor(std::optional<CategoryPriceVariant> variant) {
    if (!editors_.priceVariantEditor) return;
    // Units are loaded on the first opening and kept in the state for later ones. Without a loader
    // an empty list is stored, which also counts as loaded.
    if (!state_.units) {
        state_.units =
            editors_.unitsLoader ? orderedCategoryUnits(editors_.unitsLoader(input_.id)) : std::vector<CategoryUnit>();
    }
    // The id, or none for a new variant, goes both to the owner lookup, which leaves that variant
    // out, and to the merge, which is told by it what is being changed.
    const std::optional<std::string> changedId = variant ? std::optional<std::string>(variant->id) : std::nullopt;
    const std::optional<SpecialPriceVariantEditorResult> answer =
        editors_.priceVariantEditor(variant, state_.tariffs, tariffAudienceForCategoryKind(input_.id), *state_.units,
                                    unitOwnersExcept(state_, changedId));
    if (!answer || !isVisible()) return;
    mergePriceVariantAnswer(state_, changedId, *answer);
    rebuild();
}

// Without an answer the dialog stays open, and the rebuild brings up the error text and the
// quantity refusal the state holds by then.
void CategoryRentalDetailsDialog::save() {
    answer_ = saveCategoryRentalDetails(state_, input_);
    if (answer_) {
        accept();
    } else {
        rebuild();
    }
}

// Any way out other than acceptance gives none, including closing the window by its frame or with
// Esc, which do not pass through the cancel button's handler. The answer is copied into the result
// before the local dialog goes away.
std::optional<Json> showCategoryRentalDetails(CategoryRentalDetailsInput input, CategoryRentalDetailsEditors editors,
                                              QWidget* parent) {
    ScreenDialog<CategoryRentalDetailsDialog> dialog(parent, std::move(input), std::move(editors));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog->answer();
}

}  // namespace nurv
