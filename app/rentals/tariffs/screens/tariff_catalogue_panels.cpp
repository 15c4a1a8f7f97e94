/*
 * Builds the tariff settings panel and the club price list and carries out what their buttons ask
 * for. Handlers capture copies of the inputs and of the tariff they were drawn for, so a click
 * works on the catalogue as it stood when the panel was built, and the panel has to be built again
 * to show a change. Tariffs of the draft catalogue end in a whole new catalogue given to the
 * change action. Tariffs of a category end in a save of the whole category, run as a detached
 * coroutine that reports through the notice. Dialogs are callbacks too, so the same flow runs with
 * the real ones or with replacements.
 */
#include "rentals/tariffs/screens/tariff_catalogue_panels.h"

#include "cache/records/projections/tariff_presets.h"
#include "core/base/exception_text.h"
#include "core/errors/state_refusal_text.h"
#include "rentals/tariffs/category_changes.h"
#include "rentals/tariffs/screens/settings_view_parts.h"
#include "rentals/tariffs/screens/tariff_editor_dialog.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

std::string audienceLabel(NurvRentalTariffAudience audience) {
    switch (audience) {
        case NurvRentalTariffAudience::standard:
            return "Обычные велосипеды";
        case NurvRentalTariffAudience::childBike:
            return "Детские велосипеды";
        case NurvRentalTariffAudience::childSeat:
            return "Детские кресла";
        case NurvRentalTariffAudience::sup:
            return "SUP";
    }
    // Reached only by a value outside the four enumerators. The switch has no default on purpose
    // of nothing but coverage: compilers that check enum switches can then point here when an
    // enumerator is added.
    return "Обычные велосипеды";
}

// The colours are written into the style sheet once, so a chip keeps the theme it was created
// under until it is built again.
QLabel* chip(const QString& text) {
    auto* label = new QLabel(text);
    const AppColors& colors = currentAppColors();
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; padding: 2px 8px; "
                                        "font-size: 11px; }")
                             .arg(colors.primaryTint.name(), colors.primaryStrong.name()));
    return label;
}

// A chip with a drawn icon before its words («Активен» after a check, «В архиве» after a box).
QWidget* iconChip(const QIcon& icon, const QString& text, const QString& objectName) {
    const AppColors& colors = currentAppColors();
    auto* frame = new QFrame;
    frame->setObjectName(objectName);
    // The rule is tied to the object name because QLabel is itself a QFrame: a plain QFrame
    // selector would paint the icon and text labels inside as well.
    frame->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border-radius: 9px; }").arg(objectName, colors.primaryTint.name()));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(6, 2, 8, 2);
    row->setSpacing(4);
    row->addWidget(drawnIconLabel(icon, colors.primaryStrong, 12, frame));
    auto* label = new QLabel(text, frame);
    label->setStyleSheet(QStringLiteral("QLabel { background: transparent; color: %1; font-size: 11px; }")
                             .arg(colors.primaryStrong.name()));
    row->addWidget(label);
    return frame;
}

// Gives true only when the dialog was answered and the button pressed was the confirming one;
// closing the box in another way counts as a refusal. The box starts with NoButton so that both
// buttons carry the caller's own words and the confirming one can be told apart by its pointer.
bool askReset(QWidget* parent, const std::string& title, const std::string& text, const std::string& cancel,
              const std::string& confirm, const std::string& key) {
    ScreenDialog<QMessageBox> box(parent, QMessageBox::Question, qtText(title), qtText(text), QMessageBox::NoButton);
    box->setObjectName(QStringLiteral("reset_rental_tariffs_question"));
    box->addButton(qtText(cancel), QMessageBox::RejectRole);
    QPushButton* yes = box->addButton(qtText(confirm), QMessageBox::AcceptRole);
    yes->setObjectName(qtText(key));
    box.exec();
    return box.answered() && box->clickedButton() == yes;
}

// The parameters are taken by value because the coroutine goes on after its caller has returned;
// references would dangle once save suspends. Callers drop the task, so nobody is left to receive
// an exception, and it is caught here and turned into a notice. With an empty success text a
// finished save says nothing and a failure shows the bare refusal; otherwise the failure is
// introduced as an unconfirmed save.
QCoro::Task<void> saveCategoryWithNotice(std::function<QCoro::Task<void>(InventoryCategory)> save,
                                         std::function<void(const std::string&)> notice, FailureLogLine log,
                                         InventoryCategory category, std::string success) {
    try {
        co_await save(std::move(category));
        if (notice && !success.empty()) notice(success);
    } catch (...) {
        const std::string text = personRefusalShown(std::current_exception(), "tariff category save failed:", log);
        if (notice) notice(success.empty() ? text : "Сохранение не подтверждено: " + text);
    }
}

// Takes its arguments by value and catches everything for the same reasons as the category save
// above. Success stays silent. The check of a pending save runs through here as well, so its
// failures carry the same log prefix as a refresh.
QCoro::Task<void> refreshWithNotice(std::function<QCoro::Task<void>()> refresh,
                                    std::function<void(const std::string&)> notice, FailureLogLine log) {
    try {
        co_await refresh();
    } catch (...) {
        const std::string text = personRefusalShown(std::current_exception(), "tariff categories refresh failed:", log);
        if (notice) notice(text);
    }
}

// Without a registry there is nothing to wait for, so the answer is false.
bool registrySaving(const TariffCataloguePanelInputs& inputs) { return inputs.store && inputs.store->saving(); }

// What the three buttons of a card do. An empty function leaves its button visible but disabled
// and unconnected.
struct CardActions {
    std::function<void()> edit;
    std::function<void()> copy;
    std::function<void()> archive;
};

// Draws one tariff for both kinds of card. Category cards pass their own label; catalogue cards
// pass none and get the audience's name instead. The card is returned without a parent and belongs
// to the panel once it is added to the panel's layout.
QWidget* tariffCard(const TariffDefinition& tariff, bool readOnly, const std::optional<std::string>& label,
                    const CardActions& actions) {
    const QString id = qtText(tariff.id);
    auto* card = new QFrame;
    // The tariff id goes into the object name and from there into the style sheet selector below,
    // so the border and background stop at the card's frame and do not reach the labels in it.
    card->setObjectName(QStringLiteral("rental_tariff_") + id);
    const AppColors& colors = currentAppColors();
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                            .arg(card->objectName(),
                                 tariff.enabled ? colors.surface.name() : colors.surfaceMuted.name(),
                                 colors.border.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    // One line: a wrapped title made the card measure one line and cut its
    // second line and the buttons below.
    QLabel* title = headingLabel(qtText(tariff.title), 14);
    title->setWordWrap(false);
    top->addWidget(title);
    top->addWidget(tariff.enabled
                       ? iconChip(appDoneIcon(), QStringLiteral("Активен"), QStringLiteral("tariff_state_chip"))
                       : iconChip(appBoxIcon(), QStringLiteral("В архиве"), QStringLiteral("tariff_state_chip")));
    top->addWidget(chip(qtText(label.value_or(audienceLabel(tariff.audience)))));
    if (tariff.booking_allowed) top->addWidget(chip(QStringLiteral("Доступен для брони")));
    top->addStretch(1);
    column->addLayout(top);
    // A tariff that runs until a clock time shows that time, the others show their base length.
    // The finish is a count of minutes from midnight, which splits by 60 into hours and minutes
    // just as seconds split into minutes and seconds: 1320 gives 22 and 0. A missing finish is
    // treated as 0, midnight.
    const std::string period = tariff.billing_mode == NurvRentalTariffBillingMode::untilLocalTime
                                   ? "до " + formatMinutesSeconds(tariff.finish_minute_of_day.value_or(0))
                                   : formatDurationText(tariff.base_duration_minutes);
    column->addWidget(
        noteText(qtText("Обычная цена: " + formatRoublePrice(tariff.regular_price_kopecks) +
                        " · с клубной картой: " + formatRoublePrice(tariff.club_price_kopecks) + " · " + period)));
    if (tariff.extension_duration_minutes > 0)
        column->addWidget(
            noteText(qtText("Продление каждые " + formatDurationText(tariff.extension_duration_minutes) + ": " +
                            formatRoublePrice(tariff.extension_regular_price_kopecks) + " / " +
                            formatRoublePrice(tariff.extension_club_price_kopecks) + " по клубной карте")));
    auto* buttons = new QHBoxLayout;
    QPushButton* edit =
        makeAppButton(QStringLiteral("Изменить"), QStringLiteral("edit_rental_tariff_") + id, AppButtonLook::text);
    QPushButton* copy =
        makeAppButton(QStringLiteral("Создать копию"), QStringLiteral("copy_rental_tariff_") + id, AppButtonLook::text);
    QPushButton* archive =
        makeAppButton(tariff.enabled ? QStringLiteral("В архив") : QStringLiteral("Вернуть из архива"),
                      QStringLiteral("toggle_rental_tariff_") + id, AppButtonLook::text);
    // Each connection stores its own copy of the action, so the caller's CardActions may be a
    // local variable. The button is also the context object, which ends the connection together
    // with the button.
    for (auto [button, action] :
         {std::pair{edit, actions.edit}, std::pair{copy, actions.copy}, std::pair{archive, actions.archive}}) {
        button->setEnabled(!readOnly && static_cast<bool>(action));
        if (action) QObject::connect(button, &QPushButton::clicked, button, action);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    return card;
}

}  // namespace

// Fills only the callbacks left empty, so a caller's replacement stays in force. The confirmation
// callback has no widget parameter, which is why its question box opens without a parent.
TariffCataloguePanelInputs withDefaultTariffDialogs(TariffCataloguePanelInputs inputs) {
    if (!inputs.editTariff) inputs.editTariff = showTariffEditorDialog;
    if (!inputs.editClubPrices) inputs.editClubPrices = showClubPriceDialog;
    if (!inputs.confirm)
        inputs.confirm = [](const std::string& title, const std::string& text, const std::string& cancel,
                            const std::string& confirm,
                            const std::string& key) { return askReset(nullptr, title, text, cancel, confirm, key); };
    return inputs;
}

// Runs the editor and sends its result one of two ways. A result without a category is merged into
// the catalogue, validated as a whole and given to the change action. A result with a category is
// built into a complete InventoryCategory and saved at once. A cancelled dialog changes nothing,
// and an empty editTariff makes the call do nothing, since the defaults are filled in by the panel
// builders and not here.
void openTariffEditorFromSettings(QWidget* context, const TariffCataloguePanelInputs& inputs,
                                  const std::optional<TariffDefinition>& tariff, bool edit,
                                  const std::optional<std::string>& categoryId) {
    if (!inputs.editTariff) return;
    TariffEditorInputs editor;
    editor.tariff = tariff;
    editor.edit = edit;
    for (const TariffDefinition& entry : inputs.catalogue) editor.catalogueIds.insert(entry.id);
    editor.catalogueId = inputs.catalogueId;
    // This snapshot serves twice: it fills the editor's category list now and is the base for
    // building the changed category after the dialog closes. The choice the user made is therefore
    // resolved against the same list they saw.
    const std::optional<InventoryCategoryCatalog> registry =
        inputs.store ? inputs.store->currentCatalog() : std::nullopt;
    if (registry) editor.categories = registry->categories;
    editor.categoryId = categoryId;
    // A new category can be offered only when a registry has been loaded and no save is running;
    // an absent store or an unloaded catalogue rules it out.
    editor.mayAddCategory = registry.has_value() && !registrySaving(inputs);
    QPointer<QWidget> screen(context);
    const std::optional<TariffEditorResult> result = inputs.editTariff(context, std::move(editor));
    if (!result) return;
    if (!result->category) {
        try {
            TariffCatalogue next = validateCategoryTariffs(tariffsWithResult(inputs.catalogue, result->tariff, edit));
            if (inputs.change) inputs.change(std::move(next));
        } catch (const TariffDefinitionInvalid&) {
            // A catalogue that breaks its rules (a 33rd tariff) is not applied.
        }
        return;
    }
    if (!inputs.store || !inputs.saveCategory) return;
    InventoryCategory category;
    // Building the category can be refused before any save starts. That happens outside the
    // coroutine and its handler, so the failure is reported here, with the same introduction a
    // failed save gets.
    try {
        category = categoryForTariffResult(registry, *result->category, result->newCategoryName, result->tariff, edit,
                                           nullptr);
    } catch (...) {
        const std::string text =
            personRefusalShown(std::current_exception(), "tariff category not built from the editor:", inputs.log);
        if (inputs.notice) inputs.notice("Сохранение не подтверждено: " + text);
        return;
    }
    std::function<void(const std::string&)> notice = inputs.notice;
    // The save may finish after the settings screen has been closed. QPointer turns null when its
    // widget is destroyed, so a late result is then dropped instead of being announced for a
    // screen that is gone.
    std::function<void(const std::string&)> whileShown = [screen, notice](const std::string& text) {
        if (!screen.isNull() && notice) notice(text);
    };
    // A QCoro task starts running when it is called and keeps running after its Task object is
    // dropped, so discarding it starts the save without waiting for it.
    static_cast<void>(saveCategoryWithNotice(inputs.saveCategory, whileShown, inputs.log, std::move(category),
                                             "Категория и действующий тариф сохранены на сервере."));
}

void toggleCategoryTariffArchived(const TariffCataloguePanelInputs& inputs, const InventoryCategory& category,
                                  const TariffDefinition& tariff) {
    // No value comes back when the flip would leave the category without an enabled tariff. The
    // notice then explains the refusal and nothing is sent.
    const std::optional<InventoryCategory> changed = categoryWithTariffEnabled(category, tariff.id, !tariff.enabled);
    if (!changed) {
        if (inputs.notice) inputs.notice(kKeepOneEnabledTariffText);
        return;
    }
    // The whole changed category is saved straight away, past the draft. The notice is passed on
    // without a check on the panel, so the callback has to stay callable after the panel has
    // closed.
    if (inputs.saveCategory)
        static_cast<void>(saveCategoryWithNotice(inputs.saveCategory, inputs.notice, inputs.log, *changed, ""));
}

void toggleCatalogueTariffArchived(const TariffCataloguePanelInputs& inputs, const TariffDefinition& tariff) {
    toggleTariffArchived(inputs.catalogue, tariff.id, inputs.change, inputs.notice);
}

void resetTariffCatalogueToDefaults(const TariffCataloguePanelInputs& inputs) {
    resetRentalTariffsAction(inputs.confirm, defaultRentalTariffCatalog, inputs.change);
}

void refreshTariffPanelRegistry(const TariffCataloguePanelInputs& inputs) {
    // Started and left to run, like the category saves; the notice may arrive after the panel is
    // gone.
    if (inputs.refreshRegistry) static_cast<void>(refreshWithNotice(inputs.refreshRegistry, inputs.notice, inputs.log));
}

void editClubPricesOfTariff(QWidget* context, const TariffCataloguePanelInputs& inputs,
                            const TariffDefinition& tariff) {
    if (!inputs.editClubPrices) return;
    // The helper expects a dialog that takes just a tariff, so the lambda binds the parent widget
    // and the inputs to the two-argument callback.
    editSingleTariffAction(
        inputs.catalogue, tariff,
        [context, inputs](const TariffDefinition& t) { return inputs.editClubPrices(context, t); }, inputs.change,
        inputs.notice);
}

namespace {

// Stacks the header, then the category block if there is a registry, then the draft's catalogue
// cards. The dialog defaults must be filled in before any handler is connected, because the
// handlers copy the inputs at that moment and the editor does not open without its callback.
QWidget* buildTariffCataloguePanel(const TariffCataloguePanelInputs& given) {
    const TariffCataloguePanelInputs inputs = withDefaultTariffDialogs(given);
    QFrame* panel = settingsCard(QStringLiteral("nurv_rental_tariff_settings"), true);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addStretch(1);
    QLabel* heading = headingLabel(QStringLiteral("Тарифы проката и бронирования"), 16);
    heading->setWordWrap(false);
    header->addWidget(heading);
    if (inputs.openHelp) {
        QPushButton* how = makeAppButton(QStringLiteral("Как это работает"), QStringLiteral("rental_tariffs_help"),
                                         AppButtonLook::text);
        const std::function<void()> open = inputs.openHelp;
        QObject::connect(how, &QPushButton::clicked, panel, [open] { open(); });
        header->addWidget(how);
    }
    QPushButton* create =
        makeAppButton(QStringLiteral("Создать тариф"), QStringLiteral("create_rental_tariff"), AppButtonLook::filled);
    QPushButton* reset = makeAppButton(QStringLiteral("Стандартные тарифы"), QStringLiteral("reset_rental_tariffs"),
                                       AppButtonLook::outlined);
    // Read-only is enforced by disabling buttons. The functions behind them do not look at
    // readOnly, so a new button that changes tariffs needs the same line.
    create->setEnabled(!inputs.readOnly);
    reset->setEnabled(!inputs.readOnly);
    QObject::connect(create, &QPushButton::clicked, panel,
                     [panel, inputs] { openTariffEditorFromSettings(panel, inputs); });
    QObject::connect(reset, &QPushButton::clicked, panel, [inputs] { resetTariffCatalogueToDefaults(inputs); });
    header->addWidget(create);
    header->addWidget(reset);
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(noteText(QStringLiteral(
        "Здесь можно создавать тарифы без изменения программы. До завершения shadow-проверки новые цены только "
        "сравниваются с действующим расчётом и не меняют сумму операции. Клубные цены редактируются в Центре "
        "управления "
        "→ Лояльность клиентов. У нового тарифа клубная цена сначала равна обычной.")));

    if (inputs.store) {
        // Read once while building: the buttons and category cards reflect this moment and do not
        // follow a save that starts or ends later. A change of the saving state needs a newly
        // built panel.
        const bool saving = registrySaving(inputs);
        auto* buttons = new QHBoxLayout;
        QPushButton* refresh = makeAppButton(QStringLiteral("Обновить категории"),
                                             QStringLiteral("refresh_tariff_categories"), AppButtonLook::outlined);
        // Refreshing and checking a pending save leave the draft alone, so they stay available in
        // a read-only panel and are blocked only by a running save or a missing callback.
        refresh->setEnabled(!saving && static_cast<bool>(inputs.refreshRegistry));
        QObject::connect(refresh, &QPushButton::clicked, panel, [inputs] { refreshTariffPanelRegistry(inputs); });
        buttons->addWidget(refresh);
        QPushButton* retry = makeAppButton(QStringLiteral("Проверить сохранение"),
                                           QStringLiteral("retry_pending_category_save"), AppButtonLook::outlined);
        retry->setEnabled(!saving && static_cast<bool>(inputs.retryPendingCategorySave));
        QObject::connect(retry, &QPushButton::clicked, panel, [inputs] {
            if (inputs.retryPendingCategorySave)
                static_cast<void>(refreshWithNotice(inputs.retryPendingCategorySave, inputs.notice, inputs.log));
        });
        buttons->addWidget(retry);
        buttons->addStretch(1);
        column->addLayout(buttons);
        column->addWidget(
            noteText(QStringLiteral("Новые категории: выбери «Добавить категорию» при создании тарифа. "
                                    "Тариф новой категории действует после подтверждения сервером.")));
        // Until a catalogue is loaded, the block shows just its buttons and notes. The catalogue
        // is a local copy that ends with this statement, so the handlers below must capture
        // tariffs and categories by value.
        if (const std::optional<InventoryCategoryCatalog> registry = inputs.store->currentCatalog()) {
            for (const InventoryCategory& category : registry->categories) {
                column->addWidget(headingLabel(qtText(category.name), 14));
                for (const TariffDefinition& tariff : category.tariffs) {
                    CardActions actions;
                    // Editing and copying differ only in the edit flag. Both pass the category id,
                    // which makes the editor start in this category.
                    actions.edit = [panel, inputs, tariff, id = category.id] {
                        openTariffEditorFromSettings(panel, inputs, tariff, true, id);
                    };
                    actions.copy = [panel, inputs, tariff, id = category.id] {
                        openTariffEditorFromSettings(panel, inputs, tariff, false, id);
                    };
                    // Takes the whole category, because flipping one tariff means checking its
                    // siblings and saving all of them together.
                    actions.archive = [inputs, category, tariff] {
                        toggleCategoryTariffArchived(inputs, category, tariff);
                    };
                    // These cards are locked during a save as well as in read-only mode, since
                    // their buttons lead to another save of a category. The catalogue cards
                    // further down depend on read-only alone, as they only change the draft.
                    column->addWidget(
                        tariffCard(tariff, inputs.readOnly || saving, category.name + " · действующий тариф", actions));
                }
            }
        }
        column->addWidget(noteText(QStringLiteral("Стандартные категории: тарифы на проверке (shadow)")));
    }
    // No category id is passed here, so the editor treats these as tariffs of the draft catalogue.
    // Archived ones are listed too, otherwise they could not be brought back.
    for (const TariffDefinition& tariff : inputs.catalogue) {
        CardActions actions;
        actions.edit = [panel, inputs, tariff] { openTariffEditorFromSettings(panel, inputs, tariff, true); };
        actions.copy = [panel, inputs, tariff] { openTariffEditorFromSettings(panel, inputs, tariff, false); };
        actions.archive = [inputs, tariff] { toggleCatalogueTariffArchived(inputs, tariff); };
        column->addWidget(tariffCard(tariff, inputs.readOnly, std::nullopt, actions));
    }
    return panel;
}

// Shows the same catalogue with one action for each tariff, the club price dialog. The result
// travels the same way as other draft changes, through the change action with a whole catalogue.
QWidget* buildClubPriceListPanel(const TariffCataloguePanelInputs& given) {
    const TariffCataloguePanelInputs inputs = withDefaultTariffDialogs(given);
    QFrame* panel = settingsCard(QStringLiteral("nurv_club_price_list"), true);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    column->addWidget(headingLabel(QStringLiteral("Клубные цены"), 16));
    column->addWidget(noteText(QStringLiteral(
        "Тестовый режим: изменение этих цен пока не влияет на действующие расчёты. Значения сохраняются в существующем "
        "тарифном черновике и проходят прежнюю проверку и публикацию.")));
    // The list is not filtered, so archived tariffs keep editable club prices.
    for (const TariffDefinition& tariff : inputs.catalogue) {
        QFrame* card = settingsCard(QStringLiteral("club_tariff_") + qtText(tariff.id), true);
        auto* lines = new QVBoxLayout(card);
        lines->setContentsMargins(14, 10, 14, 10);
        lines->addWidget(headingLabel(qtText(tariff.title), 14));
        lines->addWidget(noteText(qtText("Обычная цена: " + formatRoublePrice(tariff.regular_price_kopecks) +
                                         " · по клубной карте: " + formatRoublePrice(tariff.club_price_kopecks))));
        if (tariff.extension_duration_minutes > 0)
            lines->addWidget(
                noteText(qtText("Продление: " + formatRoublePrice(tariff.extension_regular_price_kopecks) +
                                " · по карте: " + formatRoublePrice(tariff.extension_club_price_kopecks))));
        QPushButton* edit =
            makeAppButton(QStringLiteral("Изменить клубные цены"),
                          QStringLiteral("edit_club_tariff_") + qtText(tariff.id), AppButtonLook::tonal);
        edit->setEnabled(!inputs.readOnly);
        // The card is both the context of the connection and the parent of the dialog, so the
        // handler cannot fire once the card is destroyed.
        QObject::connect(edit, &QPushButton::clicked, card,
                         [card, inputs, tariff] { editClubPricesOfTariff(card, inputs, tariff); });
        lines->addWidget(edit, 0, Qt::AlignLeft);
        column->addWidget(card);
    }
    return panel;
}

// The panel as the one child of a margin-less column.
void holdPanel(QWidget* holder, QWidget* panel) {
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    // Adding the panel to the layout makes it a child of the holder, which then owns and deletes
    // it.
    column->addWidget(panel);
}

}  // namespace

// The inputs are copied while the panel is built, so the reference only has to last for the
// constructor call.
TariffSettingsPanel::TariffSettingsPanel(const TariffCataloguePanelInputs& inputs, QWidget* parent) : QWidget(parent) {
    holdPanel(this, buildTariffCataloguePanel(inputs));
}

ClubPriceListPanel::ClubPriceListPanel(const TariffCataloguePanelInputs& inputs, QWidget* parent) : QWidget(parent) {
    holdPanel(this, buildClubPriceListPanel(inputs));
}

}  // namespace nurv
