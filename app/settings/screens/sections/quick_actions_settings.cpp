/*
 * Turns the pinned and offered quick actions into the two cards of the section and runs the dialog
 * that adds one more. The widgets hold no state of their own: they are built from one snapshot of
 * the inputs, and a click hands a complete replacement list to `save`, after which the owner is
 * expected to build the section anew. Adding takes a longer path, because a dialog stands between
 * the click and the save: the choices come from the inputs read before it, the new list from the
 * inputs read after it. The pure list functions hold the rules for order, repeats and the limit,
 * so the cards and the dialog flow agree on them.
 */
#include "settings/screens/sections/quick_actions_settings.h"

#include "session/access/quick_actions.h"
#include "settings/screens/sections/settings_cards.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

bool contains(const std::vector<QuickActionId>& ids, QuickActionId id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// There is no default branch, so a compiler that checks enum switches can point out an action
// added later; until then such a value falls through to the plus. Two pairs share a picture:
// selling a part and encashment show cash, loading data and checking updates show the download
// arrow.
SettingsGlyph quickActionGlyph(QuickActionId id) {
    switch (id) {
        case QuickActionId::eveningReport:
            return SettingsGlyph::receipt;
        case QuickActionId::newRental:
            return SettingsGlyph::plus;
        case QuickActionId::newRepair:
            return SettingsGlyph::wrench;
        case QuickActionId::sellPart:
            return SettingsGlyph::cash;
        case QuickActionId::takeAdvance:
            return SettingsGlyph::payments;
        case QuickActionId::encashment:
            return SettingsGlyph::cash;
        case QuickActionId::refreshLocal:
            return SettingsGlyph::refresh;
        case QuickActionId::checkApi:
            return SettingsGlyph::cloudTick;
        case QuickActionId::checkUpdates:
            return SettingsGlyph::download;
        case QuickActionId::loadData:
            return SettingsGlyph::download;
    }
    return SettingsGlyph::plus;
}

// The key ends the object names of the add, remove and row widgets, so it has to differ between
// actions for a lookup by name to find the right one.
QString codeOf(QuickActionId id) { return settingsQText(quickActionKey(id)); }

// Icon, bold title and description of an action.
QWidget* actionFace(QuickActionId id, QWidget* trailing) {
    // The reference points into the static catalogue and therefore outlives the row.
    const QuickActionDescriptor& d = quickActionDescriptor(id);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    auto* icon = new QLabel;
    icon->setPixmap(settingsGlyph(quickActionGlyph(id), currentAppColors().primary, 22).pixmap(22, 22));
    icon->setFixedSize(24, 24);
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(settingsText(settingsQText(d.title), {}, 14, 700));
    texts->addWidget(settingsText(settingsQText(d.description), {}, 12, 400, true));
    // The stretch gives the texts all the spare width, which pushes the trailing widget to the
    // right edge.
    line->addLayout(texts, 1);
    // The layout already belongs to `row`, so adding the widget makes `row` its parent and it is
    // deleted along with the row. The row itself has no parent until the caller puts it in a
    // layout.
    if (trailing != nullptr) line->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace

const std::vector<QuickActionDescriptor>& quickActionCatalogue() {
    // Built once, on the first call, and then shared, so references to its entries stay valid for
    // the rest of the run. The descriptors keep string views, not copies: the descriptions are
    // literals, and the labels of the table must likewise live as long as the program.
    static const std::vector<QuickActionDescriptor> catalogue = [] {
        const auto description = [](QuickActionId id) -> std::string_view {
            switch (id) {
                case QuickActionId::newRental:
                    return "Открывает оформление проката с обычными проверками клиента, точки и инвентаря.";
                case QuickActionId::newRepair:
                    return "Открывает карточку нового ремонта с действующими правами сотрудника.";
                case QuickActionId::sellPart:
                    return "Открывает продажу через действующий учёт остатков и оплат.";
                case QuickActionId::takeAdvance:
                    return "Открывает оформление аванса. Деньги не проводятся без заполнения и подтверждения.";
                case QuickActionId::encashment:
                    return "Открывает инкассацию с обычной проверкой прав и подтверждением суммы.";
                case QuickActionId::eveningReport:
                    return "Открывает вечерний отчёт по рабочей точке.";
                case QuickActionId::refreshLocal:
                    return "Обновляет экран из локальных данных, без отправки новых операций.";
                case QuickActionId::loadData:
                    return "Загружает данные через API. Нужны связь и права администратора.";
                case QuickActionId::checkUpdates:
                    return "Проверяет обновление приложения. Нужны связь и права администратора.";
                case QuickActionId::checkApi:
                    return "Проверяет доступность сервера, не меняя рабочие данные.";
            }
            // An action without a text here still enters the catalogue, with an empty description.
            return "";
        };
        std::vector<QuickActionDescriptor> list;
        for (const QuickActionDefinition& row : quickActionTable())
            list.push_back({row.id, row.label, description(row.id), row.administratorOnly});
        return list;
    }();
    return catalogue;
}

const QuickActionDescriptor& quickActionDescriptor(QuickActionId id) {
    for (const QuickActionDescriptor& d : quickActionCatalogue())
        if (d.action == id) return d;
    // An id missing from the catalogue shows as the first entry instead of failing, which requires
    // the catalogue to have at least one.
    return quickActionCatalogue().front();
}

// Walks the pinned list, so the user's order wins over the offered order, and the first of several
// repeats keeps its place. Pinned newRental, sellPart, newRental, encashment with newRental and
// encashment offered gives newRental, encashment. The limit is not applied here: a longer stored
// list is returned whole.
std::vector<QuickActionId> shownPinnedQuickActions(const std::vector<QuickActionId>& pinned,
                                                   const std::vector<QuickActionId>& offered) {
    std::vector<QuickActionId> shown;
    for (QuickActionId id : pinned)
        if (contains(offered, id) && !contains(shown, id)) shown.push_back(id);
    return shown;
}

std::optional<std::vector<QuickActionId>> quickActionSetWith(const std::vector<QuickActionId>& pinned,
                                                             const std::vector<QuickActionId>& offered,
                                                             QuickActionId chosen) {
    // Starting from the shown set means that pins not offered at the moment are absent from the
    // list that is saved, and that they do not take up places under the limit.
    std::vector<QuickActionId> set = shownPinnedQuickActions(pinned, offered);
    // The size is tested before the append: with a limit of six, five shown actions still accept
    // one, six refuse it.
    if (!contains(offered, chosen) || contains(set, chosen) || set.size() >= kQuickActionChoiceLimit)
        return std::nullopt;
    set.push_back(chosen);
    return set;
}

// Keeps the order of the defaults, not of the offer. The result is empty when none of the defaults
// is offered, and saving it then clears the pins.
std::vector<QuickActionId> defaultQuickActionSet(const std::vector<QuickActionId>& offered) {
    std::vector<QuickActionId> set;
    for (QuickActionId id : defaultQuickActions())
        if (contains(offered, id)) set.push_back(id);
    return set;
}

// The dialog reports the choice through its result code: 100 plus the number of the action.
// QDialog itself uses 0 for rejected and 1 for accepted, so without the offset the first two enum
// values could not be told from a plain close.
std::unique_ptr<QDialog> buildAddQuickActionDialog(const std::vector<QuickActionId>& choices, QWidget* parent) {
    const AppColors& c = currentAppColors();
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(QStringLiteral("add_quick_action_dialog"));
    dialog->setWindowTitle(QStringLiteral("Добавить кнопку"));
    dialog->setModal(true);
    // The selector names the dialog, so the background is not inherited as a rule by the widgets
    // inside it.
    dialog->setStyleSheet(QStringLiteral("QDialog#add_quick_action_dialog { background: %1; }").arg(c.surface.name()));
    auto* column = new QVBoxLayout(dialog.get());
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(
        settingsText(QStringLiteral("Добавить кнопку"), QStringLiteral("add_quick_action_title"), 18, 800));
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(settingsText(QStringLiteral("Выбери готовое действие. Его функции подключены автоматически; "
                                                "добавление кнопки само по себе не выполняет операцию."),
                                 {}, 13, 400, true));
    // The click handlers need a plain pointer, since the unique_ptr is moved out on return. They
    // are connected with the dialog as context and so end with it.
    QDialog* raw = dialog.get();
    for (QuickActionId id : choices) {
        auto* button = new QPushButton;
        button->setObjectName(QStringLiteral("add_quick_action_") + codeOf(id));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 8px; "
                                             "background: transparent; } QPushButton:hover { background: %1; }")
                                  .arg(c.primaryTint.name()));
        auto* face = new QVBoxLayout(button);
        face->setContentsMargins(8, 2, 8, 2);
        QWidget* shown = actionFace(id, nullptr);
        // The labels of the face cover the button; letting the mouse pass through them is what
        // makes a click on the text reach the button.
        shown->setAttribute(Qt::WA_TransparentForMouseEvents);
        face->addWidget(shown);
        // A push button computes its size hint from its own text and icon, both absent here, and
        // ignores the layout inside. Without an explicit minimum the rows would collapse and cut
        // the face.
        button->setMinimumHeight(shown->sizeHint().height() + 8);
        const int value = static_cast<int>(id);
        QObject::connect(button, &QPushButton::clicked, raw, [raw, value] { raw->done(100 + value); });
        rows->addWidget(button);
    }
    rows->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    const int windowHeight = parent != nullptr ? parent->window()->height() : 700;
    // The list takes 60 percent of the window height, capped at 420: a window of 600 gives 360,
    // one of 800 would give 480 and gets 420. The fallback of 700 lands exactly on the cap.
    scroll->setFixedSize(480, std::min(420, windowHeight * 60 / 100));
    column->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("add_quick_action_cancel"), AppButtonLook::text);
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    return dialog;
}

QCoro::Task<std::optional<QuickActionId>> askQuickActionToAdd(QPointer<QWidget> context,
                                                              std::vector<QuickActionId> choices) {
    if (context.isNull()) co_return std::nullopt;
    // Ownership leaves the unique_ptr here: the parent window and the delete-on-close attribute
    // now take care of the dialog. The guarded pointer turns null once it is deleted.
    QPointer<QDialog> dialog(buildAddQuickActionDialog(choices, context->window()).release());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const int result = co_await runDialogUntilFinished(dialog);
    // «Отмена», Escape and closing the window end with codes below 100, so they all count as no
    // choice; 103 maps back to the action numbered 3.
    if (result < 100) co_return std::nullopt;
    co_return static_cast<QuickActionId>(result - 100);
}

// The parameters are taken by value because the coroutine outlives the click handler that started
// it; references into the handler could dangle after the first suspension.
QCoro::Task<void> addQuickAction(QPointer<QWidget> section, std::function<QuickActionsSettingsInputs()> current) {
    const QuickActionsSettingsInputs before = current();
    std::vector<QuickActionId> choices;
    for (QuickActionId id : before.offered)
        if (!contains(before.pinned, id)) choices.push_back(id);
    const std::optional<QuickActionId> chosen = co_await askQuickActionToAdd(section, std::move(choices));
    // The section may have been rebuilt or closed while the dialog was open. The check comes
    // before `current` is called again, so nothing is read on behalf of a section that is gone.
    if (!chosen || section.isNull()) co_return;
    const QuickActionsSettingsInputs now = current();
    if (now.busy || now.saving || !now.save) co_return;
    // The rules are tested again against the fresh lists. If the action was pinned or the last
    // place filled in the meantime, no list comes back and nothing is saved.
    if (std::optional<std::vector<QuickActionId>> set = quickActionSetWith(now.pinned, now.offered, *chosen))
        now.save(std::move(*set));
}

// The returned widget has no parent, so the caller must place it. `inputs` is used during the
// build alone, while `current` is kept for the add button and must be callable when it is pressed.
QWidget* buildQuickActionsSettings(const QuickActionsSettingsInputs& inputs,
                                   std::function<QuickActionsSettingsInputs()> current) {
    const AppColors& c = currentAppColors();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // Guards the add flow: when this body is destroyed the pointer becomes null and a choice still
    // pending in the dialog is dropped.
    QPointer<QWidget> context(body);

    SettingsCard pinnedCard =
        settingsCard(QStringLiteral("Быстрые действия"), QStringLiteral("settings_quick_actions"));
    if (inputs.offered.empty()) {
        pinnedCard.column->addWidget(settingsText(QStringLiteral("Для вашего профиля нет доступных быстрых действий."),
                                                  QStringLiteral("quick_actions_none_offered")));
    } else {
        // Either flag disables the remove, add and reset buttons, so a second list cannot be sent
        // from this card while one is being saved.
        const bool locked = inputs.busy || inputs.saving;
        const std::vector<QuickActionId> shown = shownPinnedQuickActions(inputs.pinned, inputs.offered);
        pinnedCard.column->addWidget(settingsText(
            QStringLiteral(
                "Закреплено %1 из %2. Кнопки появятся в верхнем меню рядом с точкой. Набор сохраняется только "
                "для твоего аккаунта на этом ПК и работает офлайн.")
                .arg(shown.size())
                .arg(kQuickActionChoiceLimit),
            QStringLiteral("quick_actions_pinned_count")));
        if (inputs.saving)
            pinnedCard.column->addWidget(settingsText(QStringLiteral("Сохраняем кнопки на этом компьютере…"),
                                                      QStringLiteral("quick_actions_saving"), 13, 400, true));
        if (shown.empty())
            pinnedCard.column->addWidget(
                settingsText(QStringLiteral("Кнопок пока нет. Нажми «Добавить кнопку», чтобы вернуть нужные действия."),
                             QStringLiteral("quick_actions_empty"), 13, 400, true));
        for (QuickActionId id : shown) {
            const QString title = settingsQText(quickActionDescriptor(id).title);
            auto* remove = new QToolButton;
            remove->setObjectName(QStringLiteral("remove_quick_action_") + codeOf(id));
            remove->setIcon(settingsGlyph(SettingsGlyph::remove, c.textSecondary));
            remove->setToolTip(QStringLiteral("Убрать кнопку «") + title + QStringLiteral("»"));
            remove->setAutoRaise(true);
            remove->setEnabled(!locked && static_cast<bool>(inputs.save));
            // The list without this action is prepared at build time from the shown set: with A,
            // B, C shown, the cross at B saves A, C. It is right for this snapshot, so a changed
            // pinned set needs a new build.
            std::vector<QuickActionId> without;
            for (QuickActionId other : shown)
                if (other != id) without.push_back(other);
            // Copied into the handler, since the reference to the inputs may no longer be valid
            // when the click comes.
            const auto save = inputs.save;
            QObject::connect(remove, &QToolButton::clicked, body, [save, without] {
                if (save) save(without);
            });
            QWidget* row = actionFace(id, remove);
            row->setObjectName(QStringLiteral("selected_quick_action_") + codeOf(id));
            pinnedCard.column->addWidget(row);
        }
        auto* buttons = new QHBoxLayout;
        QPushButton* add = makeAppButton(QStringLiteral("Добавить кнопку"), QStringLiteral("settings_add_quick_action"),
                                         AppButtonLook::filled);
        setAppButtonIcon(add, settingsGlyph(SettingsGlyph::plus, c.onPrimary), AppButtonLook::filled);
        // With everything offered already shown the dialog would have no choices, so the add
        // button is disabled even below the limit.
        const bool allPinned = std::all_of(inputs.offered.begin(), inputs.offered.end(),
                                           [&shown](QuickActionId id) { return contains(shown, id); });
        add->setEnabled(!locked && shown.size() < kQuickActionChoiceLimit && !allPinned &&
                        static_cast<bool>(inputs.save));
        // Dropping the returned task does not cancel it: a QCoro task starts at once and runs on
        // by itself. The handler passes copies of its captures, so the flow survives the deletion
        // of the button.
        QObject::connect(add, &QPushButton::clicked, body,
                         [context, current] { static_cast<void>(addQuickAction(context, current)); });
        QPushButton* reset = makeAppButton(QStringLiteral("Стандартный набор"),
                                           QStringLiteral("settings_default_quick_actions"), AppButtonLook::outlined);
        reset->setEnabled(!locked && static_cast<bool>(inputs.save));
        const std::vector<QuickActionId> defaults = defaultQuickActionSet(inputs.offered);
        const auto save = inputs.save;
        QObject::connect(reset, &QPushButton::clicked, body, [save, defaults] {
            if (save) save(defaults);
        });
        buttons->addWidget(add);
        buttons->addWidget(reset);
        buttons->addStretch(1);
        pinnedCard.column->addLayout(buttons);
        if (shown.size() >= kQuickActionChoiceLimit)
            pinnedCard.column->addWidget(
                settingsText(QStringLiteral("Лимит: максимум 6 действий. Убери одну кнопку, чтобы добавить другую."),
                             QStringLiteral("quick_actions_limit"), 13, 600));
    }
    column->addWidget(pinnedCard.frame);

    SettingsCard sectionCard =
        settingsCard(QStringLiteral("Кнопки в разделах"), QStringLiteral("settings_section_buttons"));
    sectionCard.column->addWidget(
        settingsText(QStringLiteral("Скрытие кнопки не удаляет функцию и не меняет права. Возвращаются только готовые "
                                    "действия NURV — произвольные команды, SQL и адреса API здесь не создаются."),
                     {}, 13, 400, true));
    // An empty function means that this user may not edit the section buttons; the card stays and
    // explains who does.
    if (!inputs.openSectionButtonEditor) {
        sectionCard.column->addWidget(settingsText(
            QStringLiteral(
                "Кнопки внутри разделов настраивает суперадминистратор. Личные быстрые действия доступны выше."),
            QStringLiteral("section_buttons_by_super_admin")));
    } else {
        sectionCard.column->addWidget(settingsText(QStringLiteral(
            "Выбери раздел, убери лишние кнопки крестиком или верни скрытые через «Добавить кнопку». Затем "
            "выбери «Сохранить для себя» (офлайн на этом ПК) или «Сохранить для всех» (публикация через "
            "сервер с подтверждением).")));
        QPushButton* manage = makeAppButton(QStringLiteral("Выбрать раздел и настроить кнопки"),
                                            QStringLiteral("settings_manage_section_buttons"), AppButtonLook::outlined);
        // Unlike the buttons above, this one ignores `saving`, because opening the editor does not
        // touch the pinned list.
        manage->setEnabled(!inputs.busy);
        const auto open = inputs.openSectionButtonEditor;
        // Called without a test, as this branch is entered with a non-empty function.
        QObject::connect(manage, &QPushButton::clicked, body, [open] { open(); });
        auto* row = new QHBoxLayout;
        row->addWidget(manage);
        row->addStretch(1);
        sectionCard.column->addLayout(row);
    }
    column->addWidget(sectionCard.frame);
    return body;
}

}  // namespace nurv
