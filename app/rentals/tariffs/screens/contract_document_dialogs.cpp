/*
 * Builds the dialogs that edit a contract profile, edit a category's document rule and preview the
 * contract text, and the chip that names a template variable. In the two editors state_ is the
 * truth and the widgets are disposable: handlers write edits into state_, and a change that alters
 * the layout schedules a rebuild that draws the body anew from it. The done button asks a rule
 * function for a result, then accepts or redraws with the error text. The preview keeps a chosen
 * index and renders again when it changes.
 */
#include "rentals/tariffs/screens/contract_document_dialogs.h"

#include "core/base/text.h"
#include "rentals/tariffs/screens/settings_view_parts.h"
#include "rentals/tariffs/screens/tariff_form_fields.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

// The state is set before the caller connects toggled, so filling a box does not run its handler.
// Otherwise a ticked box in the rule dialog would schedule another rebuild each time it is drawn.
QCheckBox* flagBox(const QString& text, bool on, const QString& objectName) {
    auto* box = new QCheckBox(text);
    box->setObjectName(objectName);
    box->setChecked(on);
    return box;
}

QScrollArea* scrolled(QWidget* content) {
    auto* scroll = new QScrollArea;
    // The content follows the width of the view, which lets wrapped text reflow instead of needing
    // a sideways scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(content);
    return scroll;
}

void addDialogButtons(QVBoxLayout* outer, QDialog* dialog, const QString& doneKey, const QString& cancelKey,
                      const std::function<void()>& done) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), cancelKey, AppButtonLook::text);
    QPushButton* ok = makeAppButton(QStringLiteral("Готово"), doneKey, AppButtonLook::filled);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The done button is not tied to accept: the callback decides whether the dialog closes. The
    // connection keeps its own copy of the callback, so a temporary lambda may be passed.
    QObject::connect(ok, &QPushButton::clicked, dialog, done);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    outer->addLayout(buttons);
}

// The window less the insets, kept within the bounds.
QSize fittedSize(QWidget* parent, int wideInset, int highInset, QSize least, QSize most) {
    // Without a parent the largest size stands in for the window, and the insets still come off.
    // With insets 64 and 160 and bounds 280x320 to 760x660, a 1000x700 window gives 936x540,
    // clamped to 760x540; no parent gives 696x500. A least bound must not exceed its most bound,
    // as std::clamp requires.
    const QWidget* window = parent != nullptr ? parent->window() : nullptr;
    const QSize room = window != nullptr ? window->size() : most;
    return QSize(std::clamp(room.width() - wideInset, least.width(), most.width()),
                 std::clamp(room.height() - highInset, least.height(), most.height()));
}

}  // namespace

QWidget* contractVariableChip(const std::string& code) {
    auto* chip = new QFrame;
    chip->setObjectName(QStringLiteral("contract_variable_") + qtText(code));
    const AppColors& colors = currentAppColors();
    // The selector carries the object name because QLabel is itself a QFrame: a plain QFrame rule
    // would also paint the labels inside the chip.
    chip->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 8px; }")
                            .arg(chip->objectName(), colors.primaryTint.name()));
    chip->setToolTip(QStringLiteral("Технический код: {{") + qtText(code) + QStringLiteral("}}"));
    auto* column = new QVBoxLayout(chip);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(0);
    QLabel* title = headingLabel(qtText(contractVariableLabel(code)), 12);
    title->setWordWrap(false);
    column->addWidget(title);
    auto* variable = new QLabel(QStringLiteral("{{") + qtText(code) + QStringLiteral("}}"));
    variable->setStyleSheet(
        QStringLiteral("font-size: 10px; color: %1; background: transparent;").arg(colors.textSecondary.name()));
    column->addWidget(variable);
    // The label and the code stay readable however little room the list has.
    chip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The hint is read after both labels are in the column; earlier it would miss their height.
    chip->setMinimumHeight(column->sizeHint().height());
    return chip;
}

// state_ is built from the member profile_, as the parameter has been moved from by then, so the
// class must declare profile_ before state_. An absent profile means a new one is being made.
ContractProfileEditor::ContractProfileEditor(std::optional<Json> profile, QWidget* parent)
    : QDialog(parent), profile_(std::move(profile)), state_(initContractProfileEditor(profile_)) {
    QVBoxLayout* outer =
        frameDialog(this, QStringLiteral("contract_profile_editor"),
                    profile_ ? QStringLiteral("Профиль договора") : QStringLiteral("Новый профиль договора"));
    auto* holder = new QWidget;
    column_ = new QVBoxLayout(holder);
    column_->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(holder, 1);
    addDialogButtons(outer, this, QStringLiteral("contract_profile_done"), QStringLiteral("contract_profile_cancel"),
                     [this] {
                         // A refusal leaves result_ empty and redraws the body, so that the error
                         // text in state_ appears. The redraw can run at once here, because the
                         // done button sits outside the body that is replaced.
                         result_ = saveContractProfileEdit(state_, profile_);
                         if (result_)
                             accept();
                         else
                             rebuild();
                     });
    resize(fittedSize(parent, 64, 160, QSize(280, 320), QSize(760, 660)));
    rebuild();
}

// Handlers of widgets inside the body come through here. Replacing the body while one of its
// widgets is still emitting would pull the sender away under its own signal, so the work waits for
// the current event to end.
void ContractProfileEditor::rebuildLater() {
    afterCurrentEvent(this, [this] { rebuild(); });
}

void ContractProfileEditor::rebuild() {
    QVBoxLayout* column = replaceDialogBody(column_, body_, 10);
    QLineEdit* name =
        lineField(state_.name, QStringLiteral("contract_profile_name"), QStringLiteral("Например: Основной договор"));
    connect(name, &QLineEdit::textEdited, this, [this](const QString& text) { state_.name = text.toStdString(); });
    column->addWidget(captionedField(QStringLiteral("Название"), name));
    QCheckBox* active =
        flagBox(QStringLiteral("Профиль активен"), state_.active, QStringLiteral("contract_profile_active"));
    connect(active, &QCheckBox::toggled, this, [this](bool on) { state_.active = on; });
    column->addWidget(active);
    column->addWidget(
        noteText(QStringLiteral("Отключённый профиль остаётся в истории, но не используется для новых договоров.")));
    column->addWidget(headingLabel(QStringLiteral("Параметры и санкции"), 14));

    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < state_.rows.size(); ++i) {
        const QString n = QString::number(i);
        // Trimming is for recognising and showing the code; the row keeps the text as typed. An
        // empty or unknown code gets an editable field, a known one a fixed caption.
        const std::string code = trimText(state_.rows[i].code);
        auto* row = new QHBoxLayout;
        QWidget* codePart = nullptr;
        if (isKnownContractParameter(code)) {
            QFrame* box = settingsCard(QStringLiteral("contract_parameter_known_") + n);
            auto* lines = new QVBoxLayout(box);
            lines->setContentsMargins(8, 4, 8, 4);
            lines->addWidget(noteText(QStringLiteral("Параметр")));
            lines->addWidget(headingLabel(qtText(contractVariableLabel(code)), 13));
            lines->addWidget(noteText(QStringLiteral("Код: ") + qtText(code)));
            codePart = box;
        } else {
            QLineEdit* field = lineField(state_.rows[i].code, QStringLiteral("contract_parameter_code_") + n,
                                         QStringLiteral("custom_rule"));
            // The index is captured by value and can outlive its row, since a removal shrinks rows
            // before the widgets are replaced. With three rows and one removed, the last field
            // still holds index 2 while the size is 2, so the bounds test drops its edit.
            connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                if (i >= state_.rows.size()) return;
                state_.rows[i].code = text.toStdString();
                // Once the typed code matches a known parameter, the row has to change from the
                // editable field to the fixed caption, which takes a rebuild.
                if (isKnownContractParameter(trimText(state_.rows[i].code))) rebuildLater();
            });
            auto* box = new QWidget;
            auto* lines = new QVBoxLayout(box);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->addWidget(captionedField(QStringLiteral("Дополнительный параметр"), field));
            lines->addWidget(noteText(QStringLiteral("Технический код хранится внутри шаблона")));
            codePart = box;
        }
        QLineEdit* value = lineField(state_.rows[i].value, QStringLiteral("contract_parameter_value_") + n,
                                     QStringLiteral("85 000 ₽"));
        connect(value, &QLineEdit::textEdited, this, [this, i](const QString& text) {
            if (i < state_.rows.size()) state_.rows[i].value = text.toStdString();
        });
        QToolButton* remove = makeAppIconButton(QStringLiteral("✕"), QStringLiteral("Удалить условие"),
                                                QStringLiteral("contract_parameter_delete_") + n, AppButtonLook::text);
        connect(remove, &QToolButton::clicked, this, [this, i] {
            if (i < state_.rows.size()) state_.rows.erase(state_.rows.begin() + static_cast<std::ptrdiff_t>(i));
            rebuildLater();
        });
        row->addWidget(codePart, 2);
        row->addWidget(captionedField(QStringLiteral("Значение по умолчанию"), value), 3);
        row->addWidget(remove, 0, Qt::AlignBottom);
        rowColumn->addLayout(row);
    }
    auto* add = new QToolButton;
    add->setObjectName(QStringLiteral("add_contract_parameter"));
    add->setText(QStringLiteral("Добавить условие"));
    add->setPopupMode(QToolButton::InstantPopup);
    // The kit's outlined look: a bare tool button drew black text in the
    // light theme.
    add->setStyleSheet(appButtonStyleSheet(AppButtonLook::outlined, QStringLiteral("QToolButton")));
    add->setCursor(Qt::PointingHandCursor);
    auto* menu = new QMenu(add);
    // The menu is filled each time it opens, so it offers what addableContractParameters gives for
    // the rows of that moment. Clearing first keeps the entries from piling up.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        // choose is copied into the action handlers, along with the code where there is one, since
        // these locals are gone when an entry is clicked.
        const auto choose = [this](const std::string& value) {
            addContractParameter(state_, value);
            rebuildLater();
        };
        for (const std::string& code : addableContractParameters(state_)) {
            QAction* action = menu->addAction(qtText(contractVariableLabel(code)));
            action->setObjectName(QStringLiteral("add_parameter_") + qtText(code));
            connect(action, &QAction::triggered, this, [choose, code] { choose(code); });
        }
        menu->addSeparator();
        QAction* custom = menu->addAction(QStringLiteral("Дополнительный параметр"));
        custom->setObjectName(QStringLiteral("add_parameter_custom"));
        connect(custom, &QAction::triggered, this, [choose] { choose(kCustomParameterChoice); });
    });
    add->setMenu(menu);
    rowColumn->addWidget(add, 0, Qt::AlignLeft);
    rowColumn->addStretch(1);
    // The list takes half of the free height with the terms below: at least
    // its rows and the add button, up to 240 px, then it scrolls.
    QScrollArea* parameters = scrolled(rows);
    parameters->setObjectName(QStringLiteral("contract_parameters_list"));
    parameters->setMinimumHeight(std::min(rows->sizeHint().height(), 240));
    column->addWidget(parameters, 1);

    auto* chips = new QHBoxLayout;
    // The item codes come first, then the codes of the rows in their order. A row whose code is
    // blank after trimming gets no chip.
    std::vector<std::string> codes = itemContractVariableCodes();
    for (const ContractParameterRow& row : state_.rows)
        if (!trimText(row.code).empty()) codes.push_back(trimText(row.code));
    for (const std::string& code : codes) chips->addWidget(contractVariableChip(code));
    chips->addStretch(1);
    auto* chipRow = new QWidget;
    chipRow->setLayout(chips);
    column->addWidget(scrolled(chipRow));

    // The text is passed to the constructor, before textChanged is connected, so the first fill
    // does not write back. Unlike a line edit, this widget has no signal for user edits alone.
    auto* terms = new QPlainTextEdit(qtText(state_.terms));
    terms->setObjectName(QStringLiteral("contract_profile_terms"));
    terms->setPlaceholderText(
        QStringLiteral("Стоимость имущества — {{replacement_value}}.\nПри эвакуации: {{impound_fee_rule}}"));
    connect(terms, &QPlainTextEdit::textChanged, this,
            [this, terms] { state_.terms = terms->toPlainText().toStdString(); });
    column->addWidget(captionedField(QStringLiteral("Блок «Условия для данной категории»"), terms), 1);
    QLabel* error = makeDialogErrorLine(QStringLiteral("contract_profile_error"));
    showDialogError(error, state_.errorText);
    column->addWidget(error);
}

CategoryDocumentRuleDialog::CategoryDocumentRuleDialog(std::string categoryId, const std::string& categoryName,
                                                       std::vector<Json> profiles, const std::optional<Json>& rule,
                                                       QWidget* parent)
    : QDialog(parent),
      categoryId_(std::move(categoryId)),
      profiles_(std::move(profiles)),
      state_(initCategoryDocumentRule(profiles_, rule)) {
    QVBoxLayout* outer = frameDialog(this, QStringLiteral("category_document_rule"),
                                     QStringLiteral("Документы · ") + qtText(categoryName));
    auto* holder = new QWidget;
    column_ = new QVBoxLayout(holder);
    column_->setContentsMargins(0, 0, 0, 0);
    // The whole body scrolls as one here, while the buttons, added to the outer layout, stay in
    // view.
    outer->addWidget(scrolled(holder), 1);
    addDialogButtons(outer, this, QStringLiteral("rule_done"), QStringLiteral("rule_cancel"), [this] {
        result_ = completeCategoryDocumentRule(state_, categoryId_, profiles_);
        if (result_)
            accept();
        else
            rebuild();
    });
    resize(650, 640);
    rebuild();
}

void CategoryDocumentRuleDialog::rebuildLater() {
    afterCurrentEvent(this, [this] { rebuild(); });
}

void CategoryDocumentRuleDialog::rebuild() {
    QVBoxLayout* column = replaceDialogBody(column_, body_, 8);
    // signs needs both switches. With documents on and signing off, the QR and handover boxes are
    // disabled while the signing and passport boxes stay usable; with documents off all four are
    // disabled. Disabling does not clear the stored flags, so earlier ticks still show.
    const bool on = state_.documentsEnabled;
    const bool signs = on && state_.signatureRequired;
    QCheckBox* enabled = flagBox(QStringLiteral("Использовать документы для этой категории"), on,
                                 QStringLiteral("rule_documents_enabled"));
    connect(enabled, &QCheckBox::toggled, this, [this](bool value) {
        state_.documentsEnabled = value;
        rebuildLater();
    });
    column->addWidget(enabled);
    column->addWidget(noteText(QStringLiteral("Если выключено — категория выдаётся как раньше, без договора.")));
    auto* profile = new QComboBox;
    profile->setObjectName(QStringLiteral("rule_profile"));
    for (const Json& entry : profiles_) {
        const auto active = entry.find("enabled");
        // Just a boolean true counts as active. A missing member, null, 1 or the text "true" puts
        // the switched-off suffix on the name; the entry can still be chosen.
        const bool isActive = active != entry.end() && active->is_boolean() && active->get<bool>();
        profile->addItem(qtText(contractProfileName(entry, "") + (isActive ? "" : " · отключён")),
                         qtText(jsonTextForm(entry.value("id", Json()))));
    }
    // findData gives -1 for an id that is not listed, and std::max turns that into the first
    // entry.
    profile->setCurrentIndex(std::max(0, profile->findData(qtText(state_.profileId))));
    profile->setEnabled(on);
    // activated comes from a user's choice and not from setCurrentIndex above, so drawing the list
    // does not switch the profile. The override fields depend on the profile, hence the rebuild.
    connect(profile, &QComboBox::activated, this, [this, profile](int index) {
        if (index < 0) return;
        changeRuleProfile(state_, profiles_, profile->itemData(index).toString().toStdString());
        rebuildLater();
    });
    column->addWidget(captionedField(QStringLiteral("Профиль договора"), profile));
    // Pairs a check box with the state member it edits, through a pointer to member, so one loop
    // serves these switches. enabledWhen is worked out when the body is built and is refreshed by
    // the next rebuild.
    struct Flag {
        QString text;
        QString subtitle;
        bool CategoryDocumentRuleDialogState::*field;
        QString key;
        bool enabledWhen;
    };
    const std::vector<Flag> flags = {
        {QStringLiteral("Требовать подписание"), QString(), &CategoryDocumentRuleDialogState::signatureRequired,
         QStringLiteral("rule_requires_signature"), on},
        {QStringLiteral("Показывать QR автоматически"),
         QStringLiteral("В поддерживаемом сценарии выдачи NURV предложит QR сразу после подготовки проката."),
         &CategoryDocumentRuleDialogState::qrShownAutomatically, QStringLiteral("rule_auto_show_qr"), signs},
        {QStringLiteral("Запретить выдачу до подписания"),
         QStringLiteral("Проверка выполняется и в Windows, и на сервере."),
         &CategoryDocumentRuleDialogState::handoverBlocked, QStringLiteral("rule_block_handover"), signs},
        {QStringLiteral("Требовать скан паспорта"),
         QStringLiteral("Отдельное правило: оно не включается автоматически вместе с договором."),
         &CategoryDocumentRuleDialogState::passportScanRequired, QStringLiteral("rule_passport_scan"), on},
    };
    for (const Flag& flag : flags) {
        QCheckBox* box = flagBox(flag.text, state_.*(flag.field), flag.key);
        box->setEnabled(flag.enabledWhen);
        // The member pointer is copied into the handler because flags is a local of this call. The
        // rebuild matters for the signing box, on which two other boxes depend.
        connect(box, &QCheckBox::toggled, this, [this, field = flag.field](bool value) {
            state_.*field = value;
            rebuildLater();
        });
        column->addWidget(box);
        if (!flag.subtitle.isEmpty()) column->addWidget(noteText(flag.subtitle));
    }
    // The empty check comes first, so selectedRuleProfile is asked only when there is a profile to
    // pick. No profiles or no defaults means no override section.
    const TextMap defaults =
        profiles_.empty() ? TextMap{} : toTextMap(selectedRuleProfile(state_, profiles_).value("defaults", Json()));
    if (on && !defaults.empty()) {
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        column->addWidget(headingLabel(QStringLiteral("Значения именно для этой категории"), 14));
        column->addWidget(
            noteText(QStringLiteral("Оставь пустым, чтобы использовать значение из профиля. Здесь можно, "
                                    "например, поставить другую стоимость имущества.")));
        for (const auto& [code, fallback] : defaults) {
            // A field shows the stored override, or nothing when there is none; the profile's
            // value is passed as a separate text. With a default of 85 000 ₽ and no override the
            // value is empty and the other text names 85 000 ₽ as the default.
            const auto row = std::find_if(state_.rows.begin(), state_.rows.end(),
                                          [&](const ContractParameterRow& r) { return trimText(r.code) == code; });
            QLineEdit* field = lineField(row != state_.rows.end() ? row->value : std::string(),
                                         QStringLiteral("rule_override_") + qtText(code),
                                         QStringLiteral("По умолчанию: ") + qtText(fallback));
            // The code is copied because defaults ends with this call. The row is looked up again
            // on each edit instead of keeping the iterator, which might not survive a change of
            // rows.
            connect(field, &QLineEdit::textEdited, this, [this, code = code](const QString& text) {
                for (ContractParameterRow& r : state_.rows)
                    if (trimText(r.code) == code) r.value = text.toStdString();
            });
            column->addWidget(captionedField(qtText(contractVariableLabel(code)), field));
            column->addWidget(noteText(QStringLiteral("Технический код: ") + qtText(code)));
        }
    }
    QLabel* error = makeDialogErrorLine(QStringLiteral("rule_error"));
    showDialogError(error, state_.errorText);
    column->addWidget(error);
    column->addStretch(1);
}

// choices_ is built from the member profiles_, so the class must declare profiles_ first. The
// rules and options serve to make the choices and are not stored as members.
ContractPreviewDialog::ContractPreviewDialog(std::string baseTemplate, std::vector<Json> profiles,
                                             std::vector<Json> rules, std::vector<IdTitleOption> options,
                                             QWidget* parent)
    : QDialog(parent),
      baseTemplate_(std::move(baseTemplate)),
      profiles_(std::move(profiles)),
      choices_(contractPreviewChoices(profiles_, rules, options)) {
    QVBoxLayout* outer = frameDialog(this, QStringLiteral("contract_preview"), QStringLiteral("Предпросмотр договора"));
    outer->addWidget(headingLabel(QStringLiteral("Это только предпросмотр"), 14));
    outer->addWidget(
        noteText(QStringLiteral("Используются примерные данные клиента и проката. Ничего не публикуется и "
                                "настоящий договор не создаётся.")));
    if (!choices_.empty()) {
        auto* choice = new QComboBox;
        choice->setObjectName(QStringLiteral("contract_preview_choice"));
        for (const CategoryRuleOverrides& entry : choices_) choice->addItem(qtText(entry.label));
        connect(choice, &QComboBox::activated, this, [this](int index) {
            // Entries are added in the order of choices_, so the position in the list is also the
            // index into it.
            index_ = index;
            render();
        });
        outer->addWidget(captionedField(QStringLiteral("Категория и профиль"), choice));
    }
    text_ = new QLabel;
    text_->setObjectName(QStringLiteral("contract_preview_text"));
    text_->setWordWrap(true);
    // Plain text makes markup characters in a template appear as typed; with the default automatic
    // format the label could read them as rich text.
    text_->setTextFormat(Qt::PlainText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    outer->addWidget(scrolled(text_), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* close =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("contract_preview_close"), AppButtonLook::filled);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    outer->addLayout(buttons);
    resize(fittedSize(parent, 64, 150, QSize(280, 240), QSize(820, 680)));
    // Comes last because render() writes to text_, which must exist by then.
    render();
}

void ContractPreviewDialog::render() {
    const std::string text = contractPreviewText(baseTemplate_, profiles_, choices_, index_);
    // An empty result is replaced by a fixed message, so the dialog does not look blank when there
    // is nothing to preview.
    text_->setText(text.empty() ? QString::fromUtf8(kEmptyContractPreviewText) : qtText(text));
}

}  // namespace nurv
