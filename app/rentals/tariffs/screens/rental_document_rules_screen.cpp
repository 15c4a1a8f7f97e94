/*
 * Shows the category rules, the contract profiles and the base text as three tabs over one shared
 * RentalDocumentRulesModel. The screen keeps no edits of its own: a dialog's answer goes into the
 * model's state, the unsaved mark is set, and rebuild() draws header and tab again from that
 * state. Reloading and publishing are tasks started on the model, whose changed callback queues a
 * rebuild. Typing in the base text is the exception, as it updates the state and adjusts the
 * header in place through markUnsaved().
 */
#include "rentals/tariffs/screens/rental_document_rules_screen.h"

#include "core/crypto/identifiers.h"
#include "rentals/tariffs/documents/contract_template.h"
#include "rentals/tariffs/screens/contract_document_dialogs.h"
#include "rentals/tariffs/screens/settings_view_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nurv {

namespace {

// Nothing is awaited inside: exec() blocks in its own event loop, so the answer is known by the
// time the task is returned. The task form lets it serve as the model's askDiscard callback.
QCoro::Task<bool> askDiscard(QPointer<QWidget> parent) {
    ScreenDialog<QMessageBox> box(
        parent.data(), QMessageBox::Question, QStringLiteral("Отменить несохранённые изменения?"),
        QStringLiteral("Изменения договоров и правил ещё не опубликованы на сервере."), QMessageBox::NoButton);
    box->setObjectName(QStringLiteral("discard_rental_documents_question"));
    QPushButton* stay = box->addButton(QStringLiteral("Остаться"), QMessageBox::RejectRole);
    stay->setObjectName(QStringLiteral("discard_rental_documents_stay"));
    QPushButton* discard = box->addButton(QStringLiteral("Отменить изменения"), QMessageBox::AcceptRole);
    discard->setObjectName(QStringLiteral("discard_rental_documents_confirm"));
    box.exec();
    // Only a click on the discard button gives true; staying or closing the box gives false, so
    // edits are not dropped by accident. answered() is tested first, so the box is not touched
    // when it reports no answer.
    co_return box.answered() && box->clickedButton() == discard;
}

// An elevated card: the icon, then the title in bold over the text.
QWidget* infoNotice(const QIcon& icon, const QString& title, const QString& text, const QString& objectName) {
    QFrame* card = settingsCard(objectName, true);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    row->addWidget(drawnIconLabel(icon, currentAppColors().primary, 18, card), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(headingLabel(title, 14));
    texts->addWidget(noteText(text));
    row->addLayout(texts, 1);
    return card;
}

QWidget* emptyState(const QString& title, const QString& text, const QString& objectName) {
    QFrame* card = settingsCard(objectName, true);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(drawnIconLabel(appBoxIcon(), currentAppColors().textSecondary, 22, card), 0, Qt::AlignHCenter);
    for (QLabel* label : {headingLabel(title, 14), noteText(text)}) {
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    return card;
}

QPushButton* chipButton(const QString& text, const QString& objectName, bool selected) {
    QPushButton* button = makeAppButton(text, objectName, selected ? AppButtonLook::tonal : AppButtonLook::outlined);
    // A click flips the checked mark even on the tab that is already open. The rebuild that
    // follows makes new chips from state.tab, which puts the mark right again.
    button->setCheckable(true);
    button->setChecked(selected);
    return button;
}

QLabel* infoChip(const QString& text, const QString& objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    const AppColors& colors = currentAppColors();
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; padding: 3px 10px; }")
                             .arg(colors.surfaceMuted.name(), colors.text.name()));
    return label;
}

}  // namespace

// The dialogs the screen uses unless others are given to it. Both callbacks return none for a
// cancelled dialog, which the screen takes as no change.
RentalDocumentDialogs defaultRentalDocumentDialogs() {
    RentalDocumentDialogs dialogs;
    dialogs.editRule = [](QWidget* parent, const IdTitleOption& option, const std::vector<Json>& profiles,
                          const std::optional<Json>& rule) -> std::optional<Json> {
        ScreenDialog<CategoryDocumentRuleDialog> dialog(parent, option.id, option.title, profiles, rule);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        // result() is a reference into the dialog; the declared return type makes a copy of it
        // before the dialog goes out of scope.
        return dialog->result();
    };
    dialogs.editProfile = [](QWidget* parent, const std::optional<Json>& profile) -> std::optional<Json> {
        ScreenDialog<ContractProfileEditor> dialog(parent, profile);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog->result();
    };
    return dialogs;
}

// Fills in what does not depend on a widget. changed and askDiscard are not set here: the screen's
// constructor installs them, since they need the screen itself.
std::shared_ptr<RentalDocumentRulesModel> makeRentalDocumentRulesModel(RentalDocumentsPanel panel,
                                                                       std::function<void(const std::string&)> notice,
                                                                       std::function<Instant()> now) {
    auto model = std::make_shared<RentalDocumentRulesModel>();
    model->panel = std::move(panel);
    model->notice = std::move(notice);
    model->now = std::move(now);
    model->newOperationId = [] { return generateUuidV4(); };
    return model;
}

RentalDocumentRulesScreen::RentalDocumentRulesScreen(std::shared_ptr<RentalDocumentRulesModel> model,
                                                     std::vector<IdTitleOption> options,
                                                     std::optional<InventoryCategoryCatalog> catalog,
                                                     RentalDocumentDialogs dialogs, QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      options_(std::move(options)),
      catalog_(std::move(catalog)),
      dialogs_(std::move(dialogs)) {
    setObjectName(QStringLiteral("rental_document_rules"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<RentalDocumentRulesScreen> self(this);
    // The model is shared and can outlive the screen, so its callbacks hold a QPointer. The
    // rebuild is queued because changed() is also called from the click of a tab chip, one of the
    // widgets a rebuild replaces; the click is finished first. A later screen over the same model
    // puts its own callbacks in place of these.
    model_->changed = [self] {
        if (self.isNull()) return;
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (!self.isNull()) self->rebuild();
            },
            Qt::QueuedConnection);
    };
    // Once the screen is gone self.data() is null, and the question is then asked without a
    // parent.
    model_->askDiscard = [self]() { return askDiscard(QPointer<QWidget>(self.data())); };
    rebuild();
}

// Worked out anew at each call, because the options in the model's state are one of its three
// sources and can change while the screen is open; the other two were fixed at construction.
std::vector<IdTitleOption> RentalDocumentRulesScreen::merged() const {
    return mergedCategoryOptions(model_->state.documentOptions, options_, catalog_);
}

// Changes the publish button and the chip in place instead of calling rebuild(), which would
// replace the text editor under the person's hands and lose the cursor. Both pointers belong to
// the header drawn last.
void RentalDocumentRulesScreen::markUnsaved() {
    model_->state.unsaved = true;
    const RentalDocumentRulesScreenState& state = model_->state;
    if (publish_ != nullptr) {
        publish_->setText(QStringLiteral("Опубликовать"));
        // The same condition as in buildHeader(), idle and unsaved; the unsaved half was set just
        // above. Keep the two in step.
        publish_->setEnabled(!state.loading && !state.publishing);
    }
    if (unsavedChip_ != nullptr) unsavedChip_->setVisible(true);
}

void RentalDocumentRulesScreen::rebuild() {
    // The old content is hidden now and deleted on a later turn of the loop, because rebuild() can
    // run inside the click of a button that lies in it, as after the rule dialog. Deleting at once
    // would destroy the button while its signal is still being delivered.
    if (content_ != nullptr) {
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Also points publish_ and unsavedChip_ at the new header, so markUnsaved() does not go on
    // changing the widgets just put away.
    column->addWidget(buildHeader());
    const RentalDocumentRulesScreenState& state = model_->state;
    if (state.loading) {
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("rental_documents_loading"));
        // Equal bounds of 0 make Qt show a moving busy bar instead of a share of work done.
        progress->setRange(0, 0);
        progress->setMaximumHeight(3);
        progress->setTextVisible(false);
        column->addWidget(progress);
    }
    // The error stands above the tab and does not replace it, so the rules already in the state
    // remain visible and editable.
    if (!state.errorText.empty()) {
        QFrame* box = settingsCard(QStringLiteral("rental_documents_error_box"));
        auto* inner = new QVBoxLayout(box);
        QLabel* error = noteText(qtText(state.errorText), QStringLiteral("rental_documents_error"));
        error->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(currentAppColors().danger.name()));
        inner->addWidget(error);
        column->addWidget(box);
    }
    // 0 and any number other than 1 and 2 lead to the categories tab. For an unexpected number the
    // tab is still drawn, but no chip in the header is marked.
    QWidget* tab = state.tab == 1 ? buildProfilesTab() : state.tab == 2 ? buildBaseTab() : buildCategoriesTab();
    column->addWidget(tab, 1);
    layout()->addWidget(content_);
}

QWidget* RentalDocumentRulesScreen::buildHeader() {
    const RentalDocumentRulesScreenState& state = model_->state;
    // While a reload or a publication runs the header is drawn with its three buttons off, so it
    // offers no second one on top of it. Publishing also needs unsaved edits; without them the
    // button reads "Сохранено" and stays off.
    const bool idle = !state.loading && !state.publishing;
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->addWidget(headingLabel(QStringLiteral("Договоры и правила проката"), 16));
    texts->addWidget(noteText(QStringLiteral(
        "Договор включается отдельно для каждой категории. Обычные категории могут работать без подписания.")));
    top->addLayout(texts, 1);
    QPushButton* preview = makeAppButton(QStringLiteral("Предпросмотр договора"),
                                         QStringLiteral("rental_documents_preview"), AppButtonLook::outlined);
    QPushButton* refresh =
        makeAppButton(QStringLiteral("Обновить"), QStringLiteral("rental_documents_refresh"), AppButtonLook::outlined);
    publish_ = makeAppButton(state.unsaved ? QStringLiteral("Опубликовать") : QStringLiteral("Сохранено"),
                             QStringLiteral("rental_documents_publish"), AppButtonLook::filled);
    // The upload icon, turning to the busy one while the rules are published.
    setAppButtonIcon(publish_, state.publishing ? appRefreshIcon() : appArrowUpIcon(), AppButtonLook::filled);
    preview->setEnabled(idle);
    refresh->setEnabled(idle);
    publish_->setEnabled(idle && state.unsaved);
    connect(preview, &QPushButton::clicked, this, [this] { openContractPreview(); });
    // The task is not awaited. It is given the model and not the screen, and the screen learns of
    // a change through the changed callback.
    connect(refresh, &QPushButton::clicked, this, [this] { static_cast<void>(reloadContractRules(model_)); });
    connect(publish_, &QPushButton::clicked, this, [this] { static_cast<void>(publishRentalDocuments(model_)); });
    for (QPushButton* button : {preview, refresh, publish_}) top->addWidget(button, 0, Qt::AlignTop);
    column->addLayout(top);
    auto* chips = new QHBoxLayout;
    const QStringList tabs = {QStringLiteral("Категории"), QStringLiteral("Профили договоров"),
                              QStringLiteral("Базовый договор")};
    for (int i = 0; i < tabs.size(); ++i) {
        QPushButton* chip = chipButton(tabs[i], QStringLiteral("rental_documents_tab_%1").arg(i), state.tab == i);
        // Only the state is changed here; changed() queues the rebuild that swaps the tab.
        // Choosing a tab does not count as an edit, so the unsaved mark is left as it is.
        connect(chip, &QPushButton::clicked, this, [this, i] {
            model_->state.tab = i;
            model_->changed();
        });
        chips->addWidget(chip);
    }
    chips->addWidget(
        infoChip(QStringLiteral("Версия %1").arg(state.revision), QStringLiteral("rental_documents_revision")));
    unsavedChip_ = infoChip(QStringLiteral("Есть несохранённые изменения"), QStringLiteral("rental_documents_unsaved"));
    // The chip is created even when there is nothing unsaved and is merely hidden, so that
    // markUnsaved() can show it without a rebuild.
    unsavedChip_->setVisible(state.unsaved);
    chips->addWidget(unsavedChip_);
    chips->addStretch(1);
    column->addLayout(chips);
    return header;
}

QWidget* RentalDocumentRulesScreen::buildCategoriesTab() {
    const RentalDocumentRulesScreenState& state = model_->state;
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const std::vector<IdTitleOption> options = categoriesTabOptions(merged(), state.rules);
    column->addWidget(infoNotice(appBoltIcon(), QStringLiteral("Быстрая выдача остаётся доступной"),
                                 QStringLiteral("Если документы для категории выключены, процесс выдачи не меняется. "
                                                "Включай договор только там, где он действительно нужен."),
                                 QStringLiteral("rental_documents_fast_issue_notice")));
    if (options.empty())
        column->addWidget(
            emptyState(QStringLiteral("Категории ещё не переданы в Центр управления"),
                       QStringLiteral("После подключения каталога здесь появятся категории из справочника "
                                      "инвентаря. Технический ID и отображаемое название хранятся отдельно."),
                       QStringLiteral("rental_documents_no_categories")));
    for (const IdTitleOption& option : options) {
        // A negative index means that the category has no rule yet. The index then travels to the
        // dialog opener, where it decides what happens to the answer: 2 replaces rules[2], while
        // -1 adds a new rule at the end.
        const int index = firstRuleIndex(state.rules, option.id);
        const std::optional<Json> rule =
            index >= 0 ? std::optional<Json>(state.rules[static_cast<std::size_t>(index)]) : std::nullopt;
        // A category without a rule is drawn like one whose rule is off.
        const bool on = rule && categoryRuleMarks(*rule).on;
        QFrame* card = settingsCard(QStringLiteral("document_category_") + qtText(option.id));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 14, 10);
        row->addWidget(drawnIconLabel(on ? appDocumentIcon() : appBoltIcon(), currentAppColors().primary, 16, card), 0,
                       Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->addWidget(headingLabel(qtText(option.title), 14));
        texts->addWidget(noteText(qtText(categoryRuleSubtitle(rule, state.profiles)),
                                  QStringLiteral("document_category_subtitle_") + qtText(option.id)));
        row->addLayout(texts, 1);
        QPushButton* edit = makeAppButton(index >= 0 ? QStringLiteral("Изменить") : QStringLiteral("Настроить"),
                                          QStringLiteral("document_rule_") + qtText(option.id), AppButtonLook::tonal);
        // The option is copied into the handler because the list it comes from ends with this
        // call. The index is a position in the rules as drawn; a dialog answer is followed by a
        // rebuild, which gives out positions anew.
        connect(edit, &QPushButton::clicked, this,
                [this, option, index] { openCategoryDocumentRuleDialog(option, index); });
        row->addWidget(edit, 0, Qt::AlignVCenter);
        column->addWidget(card);
    }
    column->addStretch(1);
    return tab;
}

QWidget* RentalDocumentRulesScreen::buildProfilesTab() {
    const RentalDocumentRulesScreenState& state = model_->state;
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(noteText(QStringLiteral("Один профиль можно назначить нескольким категориям, если для них действуют "
                                           "одинаковые условия.")),
                   1);
    QPushButton* create =
        makeAppButton(QStringLiteral("Новый профиль"), QStringLiteral("new_contract_profile"), AppButtonLook::filled);
    // No index stands for a new profile; the edit buttons below pass the position of theirs.
    connect(create, &QPushButton::clicked, this, [this] { openContractProfileEditor(std::nullopt); });
    top->addWidget(create);
    column->addLayout(top);
    if (state.profiles.empty())
        column->addWidget(emptyState(QStringLiteral("Профилей пока нет"),
                                     QStringLiteral("Создай профиль договора, задай общие условия один раз и затем "
                                                    "привяжи профиль к нужным категориям."),
                                     QStringLiteral("rental_documents_no_profiles")));
    // Merged once before the loop, as the subtitles of all the cards need the same list.
    const std::vector<IdTitleOption> options = merged();
    for (std::size_t i = 0; i < state.profiles.size(); ++i) {
        const Json& profile = state.profiles[i];
        const auto enabled = profile.find("enabled");
        // Only a stored boolean true counts as active. A missing "enabled" or a value of another
        // type, such as the text "true", gives the paused mark.
        const bool active = enabled != profile.end() && enabled->is_boolean() && enabled->get<bool>();
        QFrame* card = settingsCard(QStringLiteral("contract_profile_card_%1").arg(i));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 14, 10);
        row->addWidget(headingLabel(active ? QStringLiteral("≡") : QStringLiteral("‖"), 16), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->addWidget(headingLabel(qtText(contractProfileName(profile)), 14));
        texts->addWidget(noteText(qtText(contractProfileSubtitle(profile, state.rules, options)),
                                  QStringLiteral("contract_profile_subtitle_%1").arg(i)));
        row->addLayout(texts, 1);
        QPushButton* edit = makeAppButton(QStringLiteral("Изменить"), QStringLiteral("edit_contract_profile_%1").arg(i),
                                          AppButtonLook::tonal);
        connect(edit, &QPushButton::clicked, this, [this, i] { openContractProfileEditor(i); });
        row->addWidget(edit);
        column->addWidget(card);
    }
    column->addStretch(1);
    return tab;
}

QWidget* RentalDocumentRulesScreen::buildBaseTab() {
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(infoNotice(
        appDocumentIcon(), QStringLiteral("Общая часть договора"),
        QStringLiteral("Здесь хранится текст, одинаковый для всех категорий: стороны, срок аренды, порядок возврата и "
                       "общая ответственность. Категорийные условия добавляются отдельно из профиля."),
        QStringLiteral("rental_documents_base_notice")));
    column->addWidget(infoNotice(
        appDocumentIcon(), QStringLiteral("Паспорт клиента в договоре"),
        QStringLiteral(
            "Паспорт клиента берётся из строки «Паспорт» его карточки. Поставьте «Паспорт клиента» в текст там, "
            "где он нужен. Если в тексте его нет, система сама добавит паспортные данные отдельной частью "
            "договора. Слова, нужные только при паспорте, заключите в {{#passport}} … {{/passport}}: у "
            "клиента без паспорта в карточке они в договор не попадут."),
        QStringLiteral("rental_documents_passport_notice")));
    QFrame* variables = settingsCard(QStringLiteral("rental_documents_variables"), true);
    auto* grid = new QGridLayout(variables);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->addWidget(headingLabel(QStringLiteral("Переменные, которые система подставит автоматически"), 14), 0, 0, 1,
                    3);
    const std::vector<std::string>& codes = rentalContractVariableCodes();
    // Three chips to a row, starting from row 1 because the heading takes row 0 across the three
    // columns. For i = 4 that is row 1 + 4 / 3 = 2 and column 4 % 3 = 1.
    for (std::size_t i = 0; i < codes.size(); ++i)
        grid->addWidget(contractVariableChip(codes[i]), 1 + static_cast<int>(i / 3), static_cast<int>(i % 3));
    column->addWidget(variables);
    // The text is put in by the constructor, before textChanged is connected, so filling the
    // editor does not mark the rules as unsaved.
    auto* text = new QPlainTextEdit(qtText(model_->state.baseTemplate));
    text->setObjectName(QStringLiteral("rental_documents_base_template"));
    text->setPlaceholderText(
        QStringLiteral("Договор проката № {{rental_number}}\nАрендатор: {{client_full_name}} ..."));
    text->setMinimumHeight(180);
    // The state follows the editor at every change and not just on publishing, because a rebuild
    // throws this editor away and fills the next one from the state.
    connect(text, &QPlainTextEdit::textChanged, this, [this, text] {
        const std::string typed = text->toPlainText().toStdString();
        // textChanged also comes when formatting is applied to the same text; without this test
        // that would be taken for an edit.
        if (typed == model_->state.baseTemplate) return;
        model_->state.baseTemplate = typed;
        markUnsaved();
    });
    column->addWidget(captionedField(QStringLiteral("Базовый текст договора"), text), 1);
    return tab;
}

void RentalDocumentRulesScreen::openCategoryDocumentRuleDialog(const IdTitleOption& option, int index) {
    RentalDocumentRulesScreenState& state = model_->state;
    // A rule with a contract has to point to a profile, so with none the person gets an
    // explanation instead of the rule dialog and is taken to the profiles tab.
    if (state.profiles.empty()) {
        ScreenDialog<QMessageBox> box(
            this, QMessageBox::Information, QStringLiteral("Сначала создай профиль договора"),
            QStringLiteral("Категория с договором должна ссылаться на профиль. Создай профиль, затем "
                           "вернись к настройке категории."),
            QMessageBox::NoButton);
        box->setObjectName(QStringLiteral("rental_documents_profile_first"));
        box->addButton(QStringLiteral("Понятно"), QMessageBox::AcceptRole)
            ->setObjectName(QStringLiteral("rental_documents_profile_first_ok"));
        box.exec();
        // Without an answer the tab stays as it is and the screen is not redrawn.
        if (!box.answered()) return;
        state.tab = 1;
        rebuild();
        return;
    }
    if (!dialogs_.editRule) return;
    // The dialog works on a copy of the rule, so cancelling leaves the state as it was. An index
    // outside the list is treated like a category without a rule.
    const std::optional<Json> rule = index >= 0 && static_cast<std::size_t>(index) < state.rules.size()
                                         ? std::optional<Json>(state.rules[static_cast<std::size_t>(index)])
                                         : std::nullopt;
    // The dialog runs its own event loop, and the screen may be closed in the meantime. The local
    // shared pointer keeps the model alive, and self tells whether there is still a screen to
    // redraw. After the dialog returns, use these two and not the members.
    QPointer<RentalDocumentRulesScreen> self(this);
    const std::shared_ptr<RentalDocumentRulesModel> model = model_;
    const std::optional<Json> result = dialogs_.editRule(this, option, model->state.profiles, rule);
    // Even a confirmed answer is dropped when the model is no longer marked as shown.
    if (!result || !model->shown) return;
    // The size is checked again because the rules may have changed while the dialog was open. With
    // index 2 and just 2 rules left, the answer is added at the end and not written past it.
    if (index >= 0 && static_cast<std::size_t>(index) < model->state.rules.size())
        model->state.rules[static_cast<std::size_t>(index)] = *result;
    else
        model->state.rules.push_back(*result);
    model->state.unsaved = true;
    if (!self.isNull()) self->rebuild();
}

void RentalDocumentRulesScreen::openContractProfileEditor(std::optional<std::size_t> index) {
    if (!dialogs_.editProfile) return;
    const std::shared_ptr<RentalDocumentRulesModel> model = model_;
    // No index and an index past the end are handled alike: the editor opens without a profile,
    // and its answer is added as a new one.
    const bool known = index && *index < model->state.profiles.size();
    const std::optional<Json> profile = known ? std::optional<Json>(model->state.profiles[*index]) : std::nullopt;
    QPointer<RentalDocumentRulesScreen> self(this);
    const std::optional<Json> result = dialogs_.editProfile(this, profile);
    if (!result || !model->shown) return;
    // known was worked out before the dialog opened, so the size is compared once more; a list
    // that has become shorter gets the answer at its end.
    if (known && *index < model->state.profiles.size())
        model->state.profiles[*index] = *result;
    else
        model->state.profiles.push_back(*result);
    // Set on the model and not through markUnsaved(), which belongs to a screen that may be gone;
    // a living screen shows the mark through the rebuild below.
    model->state.unsaved = true;
    if (!self.isNull()) self->rebuild();
}

void RentalDocumentRulesScreen::openContractPreview() {
    const RentalDocumentRulesScreenState& state = model_->state;
    // The preview is given the state as it is now, edits not yet published included, so a text can
    // be checked before it goes out. Nothing is taken back from the dialog, so the unsaved mark
    // does not change.
    ScreenDialog<ContractPreviewDialog> dialog(this, state.baseTemplate, state.profiles, state.rules, merged());
    dialog.exec();
}

}  // namespace nurv
