/*
 * Edits one special price in a modal dialog: its name, its own tariff list and the units it
 * covers. Input goes straight into state_, and the part below the name is thrown away and redrawn
 * from that state by rebuild() after a tariff step or a refused submit. Tariffs are edited through
 * the injected editTariff_ step, whose answer is applied to the state. The dialog saves nothing
 * itself: submit or delete fills answer_ before accepting, and specialPriceVariantEditor hands
 * that answer to its caller.
 */
#include "rentals/tariffs/screens/special_price_variant_editor_dialog.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/operations/rules/tariff_summary.h"
#include "rentals/tariffs/screens/tariff_form_fields.h"
#include "rentals/tariffs/screens/tariff_scheme_editor_dialog.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

QLabel* editorText(const QString& text, const QColor& color, int size, int weight) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: %2px; font-weight: %3;")
                             .arg(color.name())
                             .arg(size)
                             .arg(weight));
    return label;
}

// A unit numbered 12 and named City reads "№12 City"; without an inventory number only the name is
// left.
QString unitText(const CategoryUnit& unit) {
    const QString number = unit.inventory_number ? QStringLiteral("№%1 ").arg(*unit.inventory_number) : QString();
    return number + toQString(unit.name);
}

}  // namespace

// The state is built from editor_ and not from the parameter, which has been moved from by then.
// This relies on editor_ being declared before state_ in the class, because members are
// initialised in declaration order.
SpecialPriceVariantEditorDialog::SpecialPriceVariantEditorDialog(SpecialPriceVariantEditor editor,
                                                                 TariffSchemeStep editTariff, QWidget* parent)
    : QDialog(parent),
      editor_(std::move(editor)),
      editTariff_(std::move(editTariff)),
      state_(specialPriceEditorState(editor_.variant, editor_.categoryTariffs)) {
    setObjectName(QStringLiteral("price-variant-editor"));
    const QString heading = editor_.variant ? QStringLiteral("Особая цена") : QStringLiteral("Новая особая цена");
    setWindowTitle(heading);
    setModal(true);
    applyActiveTheme(this);
    const AppColors& colors = currentAppColors();
    // Appended to the stylesheet the dialog already has, because setStyleSheet replaces the whole
    // text.
    setStyleSheet(styleSheet() + QStringLiteral("QDialog#price-variant-editor { background: %1; }"
                                                "QScrollArea#price-variant-list { background: transparent; }")
                                     .arg(colors.surface.name()));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(10);
    outer->addWidget(editorText(heading, colors.text, 18, 700));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("price-variant-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("price-variant-content"));
    content->setStyleSheet(QStringLiteral("QWidget#price-variant-content { background: transparent; }"));
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 8, 0);
    // The name field sits outside the rebuilt body, so its text, cursor and focus survive a
    // rebuild. The signal keeps state_.name current for submit.
    auto* name = new QLineEdit(toQString(state_.name), content);
    name->setObjectName(QStringLiteral("price-variant-name"));
    name->setMaxLength(80);
    name->setPlaceholderText(QStringLiteral("Например, Премиум"));
    connect(name, &QLineEdit::textChanged, this, [this](const QString& text) { state_.name = toStdString(text); });
    column_->addWidget(editorText(QStringLiteral("Название"), colors.textSecondary, 12, 600));
    column_->addWidget(name);
    // The stretch must stay the last item, as rebuild() inserts the body just before it. With
    // caption, field and stretch the count is 3, so the body goes to index 2.
    column_->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    if (editor_.variant) {
        QPushButton* remove = makeAppButton(QStringLiteral("Удалить особую цену"),
                                            QStringLiteral("price-variant-delete"), AppButtonLook::danger);
        connect(remove, &QPushButton::clicked, this, [this] {
            // The flag true marks a deletion. The special price goes back as it was passed in,
            // without edits made in the dialog before the click.
            answer_ = SpecialPriceVariantEditorResult{true, *editor_.variant};
            accept();
        });
        actions->addWidget(remove);
    }
    actions->addStretch(1);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("price-variant-cancel"), AppButtonLook::text);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    QPushButton* save =
        makeAppButton(QStringLiteral("Готово"), QStringLiteral("price-variant-save"), AppButtonLook::filled);
    connect(save, &QPushButton::clicked, this, &SpecialPriceVariantEditorDialog::submit);
    actions->addWidget(save);
    outer->addLayout(actions);
    // Needs column_ with its stretch in place, so it comes after the layout is set up.
    rebuild();
    resize(600, 640);
}

void SpecialPriceVariantEditorDialog::rebuild() {
    const AppColors& colors = currentAppColors();
    // A rebuild may be running inside the clicked signal of a button in this very body, by way of
    // editTariff. Deleting the body directly would destroy the sender during its own signal, hence
    // deleteLater, with hide covering the time until then.
    if (body_ != nullptr) {
        column_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("price-variant-body"));
    body_->setStyleSheet(QStringLiteral("QWidget#price-variant-body { background: transparent; }"));
    auto* rows = new QVBoxLayout(body_);
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(8);
    for (const TariffDefinition& tariff : state_.tariffs) {
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("price-variant-tariff-") + toQString(tariff.id));
        row->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 10px; }")
                               .arg(row->objectName(), colors.border.name()));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 8, 8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(editorText(toQString(tariff.title), colors.text, 14, 700));
        texts->addWidget(editorText(toQString(tariffSummaryText(tariff)), colors.textSecondary, 12, 500));
        line->addLayout(texts, 1);
        QToolButton* edit = makeAppIconButton(QStringLiteral("✎"), QStringLiteral("Изменить тариф"),
                                              row->objectName() + QStringLiteral("-edit"), AppButtonLook::text);
        // The tariff is captured by value: applying an answer may change state_.tariffs, and a
        // reference into it could then dangle.
        connect(edit, &QToolButton::clicked, this, [this, tariff] { editTariff(tariff); });
        line->addWidget(edit);
        rows->addWidget(row);
    }
    QPushButton* add = makeAppButton(QStringLiteral("+ Добавить тариф"), QStringLiteral("price-variant-add-tariff"),
                                     AppButtonLook::text);
    connect(add, &QPushButton::clicked, this, [this] { editTariff(std::nullopt); });
    rows->addWidget(add, 0, Qt::AlignLeft);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(colors.border.name()));
    rows->addWidget(divider);
    rows->addWidget(editorText(QStringLiteral("Единицы"), colors.text, 14, 700));
    if (editor_.units.empty()) {
        QLabel* none =
            editorText(QStringLiteral("В категории нет единиц или список ещё не загружен."), colors.textMuted, 12, 500);
        none->setObjectName(QStringLiteral("price-variant-no-units"));
        rows->addWidget(none);
    }
    for (const CategoryUnit& unit : editor_.units) {
        auto* box = new QCheckBox(unitText(unit));
        box->setObjectName(QStringLiteral("price-variant-unit-") + toQString(unit.id));
        // Set before the signal is connected, so restoring a tick does not run the handler. Ticks
        // are kept in state_.selectedUnits, which is how they survive a rebuild.
        box->setChecked(state_.selectedUnits.count(unit.id) > 0);
        connect(box, &QCheckBox::toggled, this, [this, id = unit.id](bool on) {
            if (on)
                state_.selectedUnits.insert(id);
            else
                state_.selectedUnits.erase(id);
        });
        rows->addWidget(box);
        // A notice only, shown whether or not the box is ticked; nothing in this dialog takes the
        // unit away from the other special price.
        if (const auto owner = editor_.unitOwners.find(unit.id); owner != editor_.unitOwners.end()) {
            QLabel* moving =
                editorText(QStringLiteral("Сейчас: «") + toQString(owner->second) + QStringLiteral("» — перейдёт сюда"),
                           colors.textMuted, 12, 500);
            moving->setObjectName(box->objectName() + QStringLiteral("-owner"));
            moving->setContentsMargins(26, 0, 0, 0);
            rows->addWidget(moving);
        }
    }
    // The message stays through rebuilds until a later step replaces or clears it; cancelling the
    // tariff step leaves it as it was.
    if (!state_.error.empty()) {
        QLabel* error = editorText(toQString(state_.error), colors.danger, 13, 600);
        error->setObjectName(QStringLiteral("price-variant-error"));
        rows->addWidget(error);
    }
    // Above the name's stretch: the name field, then the list.
    column_->insertWidget(column_->count() - 1, body_);
    // A child added to a parent that is already visible does not appear at once by itself. During
    // construction the call has no visible effect until the dialog is shown.
    body_->show();
}

// Changes the tariff given, or adds one when there is none. Without a tariff step the call does
// nothing.
void SpecialPriceVariantEditorDialog::editTariff(std::optional<TariffDefinition> tariff) {
    if (!editTariff_) return;
    // The step usually runs a dialog with its own event loop, during which this dialog can be
    // closed or deleted.
    QPointer<SpecialPriceVariantEditorDialog> self(this);
    std::optional<TariffDialogResult> answer;
    std::string failure;
    try {
        answer = editTariff_(this, true, tariff);
    } catch (const std::exception& error) {
        failure = personRefusalShown(error, "special price: tariff step failed:", editor_.log);
    }
    // An answer that returns to a deleted or hidden dialog is dropped, so calling this before the
    // dialog is shown changes nothing.
    if (self.isNull() || !isVisible()) return;
    if (!failure.empty()) {
        state_.error = "Тариф не сохранён: " + failure;
    } else if (answer) {
        // applyTariffAnswer edits the list and returns a refusal text or none; none becomes an
        // empty string, which clears an older error.
        state_.error = applyTariffAnswer(state_.tariffs, editor_.audience, tariff, *answer).value_or(std::string());
    }
    rebuild();
}

// Accepts only after answer_ is filled; both refusals return early and leave the dialog open with
// the input intact.
void SpecialPriceVariantEditorDialog::submit() {
    try {
        CategoryPriceVariant variant = submitSpecialPriceVariant(state_);
        // The flag false marks a special price that is kept, as opposed to the delete button's
        // true.
        answer_ = SpecialPriceVariantEditorResult{false, std::move(variant)};
    } catch (const FormatError& error) {
        state_.error = personRefusalShown(error, "special price: not submitted:", editor_.log);
        // The error label is part of the body, so the text becomes visible only through a rebuild.
        rebuild();
        return;
    } catch (const TariffValidationError&) {
        // A tariff list the catalogue refuses (more than 32 tariffs): the
        // dialog stays as it is.
        return;
    }
    accept();
}

// Returns a function that builds a fresh dialog on each call, so no state passes from one edit to
// the next. The parent is captured as a raw pointer and must still exist whenever that function is
// called.
PriceVariantEditor specialPriceVariantEditor(QWidget* parent, TariffSchemeStep editTariff, FailureLogLine log) {
    if (!editTariff) editTariff = editCategoryTariffInSchemeDialog;
    return [parent, editTariff, log](
               const std::optional<CategoryPriceVariant>& variant, const std::vector<TariffDefinition>& tariffs,
               NurvRentalTariffAudience audience, const std::vector<CategoryUnit>& units,
               const std::map<std::string, std::string>& owners) -> std::optional<SpecialPriceVariantEditorResult> {
        ScreenDialog<SpecialPriceVariantEditorDialog> dialog(
            parent, SpecialPriceVariantEditor{variant, tariffs, audience, units, owners, log}, editTariff);
        // Cancelling and closing the window both end up here, and the caller gets none, meaning no
        // change.
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        // Copied into the returned optional before the dialog, which owns the answer, is
        // destroyed.
        return dialog->answer();
    };
}

}  // namespace nurv
