/*
 * Draws the rental management page and turns clicks on it into category saves. The catalog comes
 * from the store, while the chosen tab and the opened categories live in `state_`, so `rebuild()`
 * can throw the whole widget tree away and draw it again. An edit starts from the category copy
 * held by a button's handler, is built into a changed category by `saveBuilt` or a dialog, and
 * goes to the host's save as a detached coroutine. The page does not redraw after a successful
 * save itself: the registry hook set in the constructor does that. Code that resumes after a
 * dialog or an await checks a `QPointer` first, since the page may be gone.
 */
#include "rentals/tariffs/screens/rental_management_page.h"

#include "rentals/tariffs/screens/registry_change_rebuild.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/base/exception_text.h"
#include "core/errors/state_refusal_text.h"
#include "rentals/tariffs/category_changes.h"
#include "rentals/tariffs/category_tariff_texts.h"
#include "rentals/tariffs/screens/category_small_dialogs.h"
#include "rentals/tariffs/screens/new_category_dialog.h"
#include "rentals/tariffs/screens/tariff_scheme_editor_dialog.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/controls/segmented_choice.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/kit/page_scroll_area.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace nurv {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

QLabel* boldLabel(const QString& text, int size = 14) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("font-weight: 700; font-size: %1px;").arg(size));
    return label;
}

// A category's name in bold, after the drawn check mark while it is on.
QWidget* markedTitle(bool on, const QString& title) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (on) row->addWidget(drawnIconLabel(appDoneIcon(), currentAppColors().success, 16, line));
    row->addWidget(boldLabel(title), 1);
    return line;
}

// The colour is written into the style sheet when the label is made, so a label already on screen
// keeps its old colour until the page is rebuilt.
QLabel* secondaryLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(currentAppColors().textSecondary.name()));
    return label;
}

// The style rule is bound to the object name because `QLabel` is itself a `QFrame`: a bare
// `QFrame` rule would put a border round the labels inside the card too. The name must therefore
// work as a style sheet id and differ from the names of frames nested in the card.
QFrame* rowCard(const QString& objectName) {
    auto* card = new QFrame;
    card->setObjectName(objectName);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                            .arg(objectName, currentAppColors().surface.name(), currentAppColors().border.name()));
    return card;
}

// The state is set before the box is handed back, and callers connect `toggled` afterwards.
// Drawing an enabled category thus emits nothing to a handler; connecting first would start a save
// on each redraw.
QCheckBox* enabledSwitch(const QString& label, bool on, const QString& objectName) {
    auto* box = new QCheckBox(label);
    box->setObjectName(objectName);
    box->setChecked(on);
    return box;
}

// One save through the registry; a failure is shown while the page lives.
QCoro::Task<void> saveCategoryFromScreen(QPointer<RentalManagementWorkspace> page,
                                         std::function<QCoro::Task<void>(InventoryCategory)> save,
                                         std::function<void(const std::string&)> notice, FailureLogLine log,
                                         InventoryCategory category) {
    // The arguments are taken by value because the caller drops the task and returns while the
    // save may still be waiting; the coroutine frame has to own the category, the callbacks and
    // the guarded page pointer.
    try {
        co_await save(std::move(category));
    } catch (...) {
        // The text is made before the page is checked, so the failure is handed to `log` even when
        // the page has closed in the meantime. Only the notice depends on a living page.
        const std::string text = personRefusalShown(std::current_exception(), "rental category save failed:", log);
        if (!page.isNull() && notice) notice(text);
    }
}

// Works like the category save, but ends with a redraw after success and failure alike. The
// callbacks are copies, so the refresh can finish after the page is destroyed.
QCoro::Task<void> refreshCategoriesFromScreen(QPointer<RentalManagementWorkspace> page,
                                              std::function<QCoro::Task<void>()> refresh,
                                              std::function<void(const std::string&)> notice, FailureLogLine log) {
    try {
        co_await refresh();
    } catch (...) {
        const std::string text = personRefusalShown(std::current_exception(), "rental categories refresh failed:", log);
        if (!page.isNull() && notice) notice(text);
    }
    // The pointer is tested again here because the page can be destroyed during the await; this
    // line is reached on both paths, as the catch does not rethrow.
    if (!page.isNull()) page->rebuild();
}

// A missing catalog, a missing id and an id the catalog does not hold are meant to look the same
// to callers: each one falls back to another view, the categories tab to its list and the tariffs
// tab to the first category.
std::optional<InventoryCategory> catalogCategory(const std::optional<InventoryCategoryCatalog>& catalog,
                                                 const std::optional<std::string>& id) {
    if (!catalog || !id) return std::nullopt;
    return findCategoryRegistryEntry(*catalog, *id);
}

}  // namespace

// Fills the four dialogs that edit categories and their tariffs; other members keep what the
// struct gives them. The three built here block in `exec()` and answer with an empty optional
// unless accepted, which the page reads as "change nothing".
RentalManagementDialogs defaultRentalManagementDialogs() {
    RentalManagementDialogs dialogs;
    dialogs.editTariff = [](QWidget* parent, bool bookingOffered, const std::optional<TariffDefinition>& tariff) {
        return editCategoryTariffInSchemeDialog(parent, bookingOffered, tariff);
    };
    // An empty `mainId` means the dialog was opened from the general button, a filled one that a
    // subcategory is being added under that main category.
    dialogs.newCategory = [](QWidget* parent, std::vector<InventoryCategory> mains,
                             std::optional<std::string> mainId) -> std::optional<NewCategoryResult> {
        ScreenDialog<NewCategoryDialog> dialog(parent, std::move(mains), std::move(mainId));
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog->result();
    };
    dialogs.renameCategory = [](QWidget* parent, const std::string& name) -> std::optional<std::string> {
        ScreenDialog<RenameCategoryDialog> dialog(parent, name);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog->name();
    };
    dialogs.configureEquipment = [](QWidget* parent,
                                    const InventoryCategory& category) -> std::optional<InventoryCategory> {
        ScreenDialog<CategoryEquipmentDialog> dialog(parent, category);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog->result();
    };
    return dialogs;
}

// Keeps the options whose id is not in the catalog, in their given order. With options `a`, `b`,
// `c` and a catalog holding `b`, the result is `a`, `c`; without a catalog all of them come back.
// The catalog counts subcategories and disabled categories too, so neither can show up as a system
// one.
std::vector<IdTitleOption> systemCategoryOptions(const std::vector<IdTitleOption>& fleet,
                                                 const std::optional<InventoryCategoryCatalog>& catalog) {
    std::set<std::string> catalogIds;
    if (catalog)
        for (const InventoryCategory& category : catalog->categories) catalogIds.insert(category.id);
    std::vector<IdTitleOption> system;
    for (const IdTitleOption& option : fleet)
        if (catalogIds.count(option.id) == 0) system.push_back(option);
    return system;
}

RentalManagementWorkspace::RentalManagementWorkspace(RentalManagementInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("rental-management"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(12);
    // Read once for the life of the page; later rebuilds use the stored list, so fleet options
    // that change afterwards are not picked up by a redraw.
    if (inputs_.loadFleetOptions) state_.fleetOptions = inputs_.loadFleetOptions();
    // The model is made once and outlives each redraw, which keeps unpublished edits. It has to
    // exist before the first `rebuild()`, because the documents tab is offered only when
    // `documents_` is set. A host without a clock gets a fixed time, the epoch.
    if (inputs_.documents)
        documents_ = makeRentalDocumentRulesModel(
            *inputs_.documents, inputs_.notice,
            inputs_.now ? inputs_.now : [] { return Instant::fromMicrosSinceEpoch(0); });
    if (documents_) documents_->log = inputs_.log;
    // This hook is what brings a saved category onto the screen, since `saveCategoryFromScreen`
    // itself does not redraw. Without a store the page is drawn with no catalog.
    if (inputs_.store) rebuildOnRegistryChange(*inputs_.store, this, [this] { rebuild(); });
    rebuild();
}

// The model is shared and can outlive the page, for instance while a reload of the rules is still
// running. Its callbacks are cleared so that it does not call into widgets that are being
// destroyed.
RentalManagementWorkspace::~RentalManagementWorkspace() {
    if (documents_) {
        documents_->shown = false;
        documents_->changed = nullptr;
        documents_->askDiscard = nullptr;
    }
}

// The new tab is recorded at once but drawn from the event loop, because the call usually comes
// from a control that the rebuild will replace; its own signal handling ends first. Several calls
// before the loop runs are harmless to the result: the last tab wins. Choosing the current tab
// again is a way to redraw it, which the tariff catalogue uses.
void RentalManagementWorkspace::selectTab(int tab) {
    state_.selectedTab = tab;
    QPointer<RentalManagementWorkspace> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self.isNull()) self->rebuild();
        },
        Qt::QueuedConnection);
}

// Controls read this while they are being built, so their enabled state is that of the last
// redraw. A page without a store counts as not saving.
bool RentalManagementWorkspace::saving() const { return inputs_.store && inputs_.store->saving(); }

void RentalManagementWorkspace::showNotice(const std::string& text) {
    if (inputs_.notice) inputs_.notice(text);
}

// Builds a fresh tree under `content_` and swaps it for the old one. Whatever must survive a
// redraw belongs in `state_` or in the documents model, as text or positions held in the widgets
// are lost here. It must run on the GUI thread, like other widget code.
void RentalManagementWorkspace::rebuild() {
    const std::optional<InventoryCategoryCatalog> catalog =
        inputs_.store ? inputs_.store->currentCatalog() : std::nullopt;
    // `deleteLater` is needed because several click handlers call `rebuild()` directly, for
    // example the one that opens a category: the clicked button sits inside `content_`, and a
    // plain delete would destroy it in the middle of its own signal.
    if (content_ != nullptr) {
        column_->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = new QWidget;
    auto* body = new QVBoxLayout(content_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    body->addWidget(buildHeader());
    // The option ids are tab numbers as text: `selectTab` gets them back through `toInt()` and the
    // switch below compares them with the tab constants. They name a tab, not its place: with all
    // optional tabs on offer and no host editor the order on screen is 0, 1, 4, 5, 2, 3.
    // Renumbering one side alone would open the wrong tab.
    std::vector<SegmentedChoice::Option> tabs = {{QStringLiteral("0"), QStringLiteral("Категории")},
                                                 {QStringLiteral("1"), QStringLiteral("Тарифы")}};
    const bool editor = static_cast<bool>(inputs_.tariffSettingsEditor);
    // The catalogue tab is offered for either the host's own editor or the pair of draft
    // functions, and one function of the pair is not enough. Club prices go with the pair alone: a
    // host editor hides that tab even when the pair is present.
    const bool catalogueTabs = editor || (inputs_.readTariffDraft && inputs_.writeTariffDraft);
    if (catalogueTabs) tabs.push_back({QStringLiteral("4"), QStringLiteral("Каталог тарифов")});
    if (catalogueTabs && !editor) tabs.push_back({QStringLiteral("5"), QStringLiteral("Клубные цены")});
    if (documents_) tabs.push_back({QStringLiteral("2"), QStringLiteral("Договоры и правила")});
    tabs.push_back({QStringLiteral("3"), QStringLiteral("Онлайн-прокат")});
    // A tab that is not offered shows the categories.
    if ((state_.selectedTab == kDocumentsTab && !documents_) ||
        ((state_.selectedTab == kTariffCatalogueTab || state_.selectedTab == kClubPricesTab) && !catalogueTabs) ||
        (state_.selectedTab == kClubPricesTab && editor))
        state_.selectedTab = kCategoriesTab;
    // The segment callback is a plain function and not a Qt connection with a context object, so
    // nothing disconnects it when the page dies; the guarded pointer does that job.
    QPointer<RentalManagementWorkspace> self(this);
    auto* segments = new SegmentedChoice(tabs, QString::number(state_.selectedTab), false, [self](const QString& v) {
        if (!self.isNull()) self->selectTab(v.toInt());
    });
    segments->setObjectName(QStringLiteral("rental-management-tabs"));
    body->addWidget(segments, 0, Qt::AlignLeft);
    QWidget* tab = nullptr;
    // Categories are the default branch, so a tab number with no case of its own also shows them.
    switch (state_.selectedTab) {
        case kTariffsTab:
            tab = buildTariffsTab(catalog);
            break;
        case kOnlineTab:
            tab = buildOnlineTab();
            break;
        case kDocumentsTab:
            tab = buildDocumentsTab(catalog);
            break;
        case kTariffCatalogueTab:
            // The host's editor may decline by returning null; the built-in panel is then shown in
            // its place.
            tab = editor ? inputs_.tariffSettingsEditor() : nullptr;
            if (tab == nullptr) tab = new TariffSettingsPanel(tariffCatalogueInputs());
            break;
        case kClubPricesTab:
            tab = new ClubPriceListPanel(tariffCatalogueInputs());
            break;
        default:
            tab = buildCategoriesTab(catalog);
            break;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("rental-management-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The tab lies on the page's own background.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
                              .arg(currentAppColors().pageBackground.name()));
    // The scroll area takes ownership of the tab, so the tab is deleted together with `content_`
    // on the next rebuild. The builders may for that reason return widgets without a parent.
    scroll->setWidget(tab);
    scrollWithEnclosingPage(scroll);
    body->addWidget(scroll, 1);
    column_->addWidget(content_);
}

// Reads the catalog by itself, so it needs no argument from `rebuild()`. The revision shown is the
// one of the catalog in the store, and an absent catalog is told apart from one that is merely
// empty.
QWidget* RentalManagementWorkspace::buildHeader() {
    const std::optional<InventoryCategoryCatalog> catalog =
        inputs_.store ? inputs_.store->currentCatalog() : std::nullopt;
    QFrame* card = rowCard(QStringLiteral("rental-management-header"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    auto* texts = new QVBoxLayout;
    texts->addWidget(boldLabel(QStringLiteral("Прокат"), 16));
    QLabel* version = secondaryLabel(catalog ? QStringLiteral("Категории и тарифы · версия %1").arg(catalog->revision)
                                             : QStringLiteral("Категории ещё не загружены"));
    version->setObjectName(QStringLiteral("rental-management-version"));
    texts->addWidget(version);
    row->addLayout(texts, 1);
    QPushButton* refresh = makeAppButton(saving() ? QStringLiteral("Сохранение…") : QStringLiteral("Обновить"),
                                         QStringLiteral("rental-management-refresh"), AppButtonLook::outlined);
    setAppButtonIcon(refresh, appRefreshIcon(), AppButtonLook::outlined);
    // Off during a save and when the host gives no refresh function. As the label is also chosen
    // here, both change back only when the page is redrawn.
    refresh->setEnabled(!saving() && static_cast<bool>(inputs_.refresh));
    connect(refresh, &QPushButton::clicked, this, &RentalManagementWorkspace::reloadCategories);
    row->addWidget(refresh);
    return card;
}

QWidget* RentalManagementWorkspace::buildCategoriesTab(const std::optional<InventoryCategoryCatalog>& catalog) {
    // An opened id that the catalog lacks leads to the list but stays in `state_`. This matters
    // after creating a category: its id is set before the save is done, and the detail view opens
    // by itself on the first redraw whose catalog holds it.
    if (const std::optional<InventoryCategory> opened = catalogCategory(catalog, state_.openedCategory))
        return buildCategoryDetail(*catalog, *opened);
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout;
    auto* headingTexts = new QVBoxLayout;
    headingTexts->addWidget(boldLabel(QStringLiteral("Категории инвентаря")));
    headingTexts->addWidget(secondaryLabel(
        QStringLiteral("Все категории показаны вместе. Системные используют действующую схему тарифов; новые категории "
                       "настраиваются здесь.")));
    heading->addLayout(headingTexts, 1);
    QPushButton* create =
        makeAppButton(QStringLiteral("Новая категория"), QStringLiteral("new-category"), AppButtonLook::filled);
    create->setEnabled(!saving());
    connect(create, &QPushButton::clicked, this, [this] { createCategoryFromScreen(); });
    heading->addWidget(create, 0, Qt::AlignTop);
    column->addLayout(heading);

    // The merged options contain the catalog's own categories as well, and `systemCategoryOptions`
    // takes them out again. What remains is known only to the fleet or to the documents panel, so
    // no category gets both a system card and a catalog card.
    const std::vector<IdTitleOption> system = systemCategoryOptions(workspaceCategoryOptions(catalog), catalog);
    std::vector<InventoryCategory> mains;
    // Subcategories are left out of this list; they are reached through the detail view of their
    // main category.
    if (catalog)
        for (const InventoryCategory& category : catalog->categories)
            if (!category.parent_category_id) mains.push_back(category);
    if (system.empty() && mains.empty()) {
        QLabel* empty = secondaryLabel(QStringLiteral("Категории ещё не опубликованы"));
        empty->setObjectName(QStringLiteral("categories-empty"));
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
    }
    for (const IdTitleOption& option : system) {
        QFrame* card = rowCard(QStringLiteral("system-category-") + qt(option.id));
        auto* row = new QVBoxLayout(card);
        row->setContentsMargins(14, 10, 14, 10);
        row->addWidget(markedTitle(true, qt(option.title)));
        row->addWidget(
            secondaryLabel(QStringLiteral("Системная категория · действующая схема тарифов · ") + qt(option.id)));
        QPushButton* contract =
            makeAppButton(QStringLiteral("Договор"), QStringLiteral("system-category-contract-") + qt(option.id),
                          AppButtonLook::text);
        // The button leads to the documents tab as a whole, not to this category's rule, and does
        // nothing when the page has no documents model.
        connect(contract, &QPushButton::clicked, this, [this] {
            if (documents_) selectTab(kDocumentsTab);
        });
        row->addWidget(contract, 0, Qt::AlignLeft);
        column->addWidget(card);
    }
    for (const InventoryCategory& category : mains) {
        QFrame* card = rowCard(QStringLiteral("category-row-") + qt(category.id));
        // The name and the switch on top, the actions below: the row stays
        // within a narrow window.
        auto* lines = new QVBoxLayout(card);
        lines->setContentsMargins(14, 10, 14, 10);
        lines->setSpacing(6);
        auto* row = new QHBoxLayout;
        auto* actions = new QHBoxLayout;
        lines->addLayout(row);
        lines->addLayout(actions);
        auto* texts = new QVBoxLayout;
        texts->addWidget(markedTitle(category.enabled, qt(category.name)));
        texts->addWidget(secondaryLabel(qt(tariffCountText(static_cast<std::int64_t>(category.tariffs.size())))));
        row->addLayout(texts, 1);
        QPushButton* equipment =
            makeAppButton(QStringLiteral("Настроить комплектацию"),
                          QStringLiteral("category-equipment-") + qt(category.id), AppButtonLook::text);
        QCheckBox* enabled = enabledSwitch(QStringLiteral("Вкл"), category.enabled,
                                           QStringLiteral("category-enabled-") + qt(category.id));
        QPushButton* rename = makeAppButton(QStringLiteral("Изменить название"),
                                            QStringLiteral("category-rename-") + qt(category.id), AppButtonLook::text);
        QPushButton* open = makeAppButton(QStringLiteral("Открыть категорию"),
                                          QStringLiteral("category-open-") + qt(category.id), AppButtonLook::tonal);
        // The button that opens a category is left out on purpose of this loop: looking at a
        // category changes nothing, so it stays usable while a save is running.
        for (QWidget* control :
             {static_cast<QWidget*>(equipment), static_cast<QWidget*>(enabled), static_cast<QWidget*>(rename)})
            control->setEnabled(!saving());
        // The handler holds its own copy of the category, since the loop's list is gone by the
        // time of the click. An edit therefore starts from the category as it was last drawn,
        // which is why the page has to be redrawn when the registry changes.
        connect(equipment, &QPushButton::clicked, this, [this, category] { configureCategoryEquipment(category); });
        // Only `enabled` is set in the changes, and the copy takes the rest from the captured
        // category. The click saves at once; there is no separate step to confirm it.
        connect(enabled, &QCheckBox::toggled, this, [this, category](bool on) {
            saveBuilt([category, on] {
                CategoryCopyChanges changes;
                changes.enabled = on;
                return inventoryCategoryCopyWith(category, changes);
            });
        });
        connect(rename, &QPushButton::clicked, this, [this, category] { renameCategoryFromScreen(category); });
        // Just the id is kept, so the detail view looks the category up in the newest catalog and
        // not in a copy from this draw.
        connect(open, &QPushButton::clicked, this, [this, id = category.id] {
            state_.openedCategory = id;
            rebuild();
        });
        row->addWidget(enabled, 0, Qt::AlignTop);
        for (QWidget* control :
             {static_cast<QWidget*>(open), static_cast<QWidget*>(equipment), static_cast<QWidget*>(rename)})
            actions->addWidget(control);
        actions->addStretch(1);
        column->addWidget(card);
    }
    column->addStretch(1);
    return tab;
}

// Serves main categories and subcategories alike; the part that lists and adds subcategories is
// drawn for a main one only. Its handlers capture copies, because both arguments are references
// that end with the rebuild.
QWidget* RentalManagementWorkspace::buildCategoryDetail(const InventoryCategoryCatalog& catalog,
                                                        const InventoryCategory& category) {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("category-detail"));
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    QPushButton* back =
        makeAppButton(QStringLiteral("К списку категорий"), QStringLiteral("category-back"), AppButtonLook::text);
    setAppButtonIcon(back, appChevronLeftIcon(), AppButtonLook::text);
    // Goes up one level: from a subcategory the parent id opens its main category, and from a main
    // category the empty parent clears `openedCategory`, which brings back the list.
    connect(back, &QPushButton::clicked, this, [this, parent = category.parent_category_id] {
        state_.openedCategory = parent;
        rebuild();
    });
    top->addWidget(back);
    top->addWidget(boldLabel(qt(category.name), 18), 1);
    QCheckBox* enabled =
        enabledSwitch(QStringLiteral("Вкл"), category.enabled, QStringLiteral("category-detail-enabled"));
    enabled->setEnabled(!saving());
    connect(enabled, &QCheckBox::toggled, this, [this, category](bool on) {
        saveBuilt([category, on] {
            CategoryCopyChanges changes;
            changes.enabled = on;
            return inventoryCategoryCopyWith(category, changes);
        });
    });
    top->addWidget(enabled);
    column->addLayout(top);

    column->addWidget(boldLabel(QStringLiteral("Тарифы")));
    for (const TariffDefinition& tariff : category.tariffs) {
        QFrame* card = rowCard(QStringLiteral("category-tariff-") + qt(tariff.id));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 8, 14, 8);
        auto* texts = new QVBoxLayout;
        texts->addWidget(boldLabel(qt(tariff.title)));
        texts->addWidget(secondaryLabel(qt(formatTariffDuration(tariff.base_duration_minutes) + " · " +
                                           formatTariffPrice(tariff.regular_price_kopecks))));
        row->addLayout(texts, 1);
        QCheckBox* on =
            enabledSwitch(QStringLiteral("Вкл"), tariff.enabled, QStringLiteral("tariff-enabled-") + qt(tariff.id));
        QCheckBox* site = enabledSwitch(QStringLiteral("На сайте"), tariff.show_on_site,
                                        QStringLiteral("tariff-on-site-") + qt(tariff.id));
        QPushButton* edit = makeAppButton(QStringLiteral("Изменить тариф"),
                                          QStringLiteral("tariff-edit-") + qt(tariff.id), AppButtonLook::text);
        for (QWidget* control : {static_cast<QWidget*>(on), static_cast<QWidget*>(site), static_cast<QWidget*>(edit)}) {
            control->setEnabled(!saving());
            row->addWidget(control);
        }
        // Each handler passes the whole category along with the tariff, because a save covers the
        // category: one changed tariff means a new category copy with that tariff replaced.
        connect(on, &QCheckBox::toggled, this,
                [this, category, tariff](bool value) { setCategoryTariffEnabled(category, tariff, value); });
        connect(site, &QCheckBox::toggled, this,
                [this, category, tariff](bool value) { setCategoryTariffShownOnSite(category, tariff, value); });
        connect(edit, &QPushButton::clicked, this, [this, category, tariff] { editCategoryTariff(category, tariff); });
        column->addWidget(card);
    }
    QPushButton* addTariff =
        makeAppButton(QStringLiteral("Добавить тариф"), QStringLiteral("category-add-tariff"), AppButtonLook::tonal);
    addTariff->setEnabled(!saving());
    // An empty tariff tells `editCategoryTariff` that a new one is being added.
    connect(addTariff, &QPushButton::clicked, this, [this, category] { editCategoryTariff(category, std::nullopt); });
    column->addWidget(addTariff, 0, Qt::AlignLeft);

    // Keeps the tree two levels deep on this page: a subcategory offers no button for adding
    // another one below it.
    if (!category.parent_category_id) {
        column->addWidget(boldLabel(QStringLiteral("Подкатегории")));
        for (const InventoryCategory& sub : catalog.categories) {
            // The parent is an optional compared with a plain id. An empty optional is unequal to
            // any id, so main categories are skipped here without a test of their own.
            if (sub.parent_category_id != category.id) continue;
            QPushButton* open = makeAppButton(qt(sub.name) + QStringLiteral(" · ") +
                                                  qt(tariffCountText(static_cast<std::int64_t>(sub.tariffs.size()))) +
                                                  QStringLiteral("  ›"),
                                              QStringLiteral("subcategory-") + qt(sub.id), AppButtonLook::outlined);
            connect(open, &QPushButton::clicked, this, [this, id = sub.id] {
                state_.openedCategory = id;
                rebuild();
            });
            column->addWidget(open, 0, Qt::AlignLeft);
        }
        // The new category gets its parent through the captured id, so the dialog is opened with
        // this main category already given.
        QPushButton* addSub = makeAppButton(QStringLiteral("Добавить подкатегорию"), QStringLiteral("add-subcategory"),
                                            AppButtonLook::tonal);
        addSub->setEnabled(!saving());
        connect(addSub, &QPushButton::clicked, this, [this, id = category.id] { addSubcategoryFromScreen(id); });
        column->addWidget(addSub, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    return tab;
}

QWidget* RentalManagementWorkspace::buildTariffsTab(const std::optional<InventoryCategoryCatalog>& catalog) {
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The choice on this tab is kept apart from `openedCategory`, so moving through the categories
    // tab does not change which tariffs are shown here.
    std::optional<InventoryCategory> shown = catalogCategory(catalog, state_.tariffsCategory);
    // Covers the first visit and an id that has left the catalog. The fallback is written back to
    // `state_`, so unlike `openedCategory` an unknown id is replaced and not kept for later. An
    // empty catalog leaves `shown` empty, and the tab ends with a hint to create a category.
    if (!shown && catalog && !catalog->categories.empty()) {
        shown = catalog->categories.front();
        state_.tariffsCategory = shown->id;
    }
    auto* top = new QHBoxLayout;
    auto* picker = new QComboBox;
    picker->setObjectName(QStringLiteral("tariffs-category"));
    if (catalog) {
        for (const InventoryCategory& category : catalog->categories) {
            // A subcategory is labelled with its main category in front: `Kayaks` under `Boats`
            // reads `Boats → Kayaks`. If the parent is not found in the catalog, its id stands in
            // for the name, so the entry can still be told apart.
            std::string label = category.name;
            if (category.parent_category_id) {
                const std::optional<InventoryCategory> main =
                    findCategoryRegistryEntry(*catalog, *category.parent_category_id);
                label = (main ? main->name : *category.parent_category_id) + " → " + category.name;
            }
            // The id travels as item data, because labels are display text and two categories may
            // share a name. Both the preselection and the handler below go by the id.
            picker->addItem(qt(label), qt(category.id));
        }
    }
    if (shown) picker->setCurrentIndex(picker->findData(qt(shown->id)));
    // `activated` comes only from a choice by the person, while `currentIndexChanged` would also
    // fire when code sets the index.
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        if (index < 0) return;
        state_.tariffsCategory = picker->itemData(index).toString().toStdString();
        // Queued because the picker is the sender and is replaced by the rebuild; it can finish
        // handling the choice before that. With `this` as the context, the call is dropped if the
        // page is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    top->addWidget(picker, 1);
    QPushButton* add =
        makeAppButton(QStringLiteral("Добавить тариф"), QStringLiteral("tariffs-add-tariff"), AppButtonLook::tonal);
    add->setEnabled(shown.has_value() && !saving());
    // Connected only when there is a category to capture; otherwise the button stays disabled and
    // has no handler.
    if (shown)
        connect(add, &QPushButton::clicked, this,
                [this, category = *shown] { editCategoryTariff(category, std::nullopt); });
    top->addWidget(add);
    column->addLayout(top);
    if (!shown) {
        column->addWidget(secondaryLabel(QStringLiteral("Сначала создайте категорию")));
        column->addStretch(1);
        return tab;
    }
    for (const TariffDefinition& tariff : shown->tariffs) {
        QFrame* card = rowCard(QStringLiteral("tariffs-row-") + qt(tariff.id));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 8, 14, 8);
        auto* texts = new QVBoxLayout;
        texts->addWidget(boldLabel(qt(tariff.title)));
        texts->addWidget(secondaryLabel(qt(formatTariffDuration(tariff.base_duration_minutes) + " · " +
                                           formatTariffPrice(tariff.regular_price_kopecks) + " / клуб " +
                                           formatTariffPrice(tariff.club_price_kopecks) + " · продление " +
                                           formatTariffDuration(tariff.extension_duration_minutes))));
        QCheckBox* site = enabledSwitch(QStringLiteral("Показывать на сайте"), tariff.show_on_site,
                                        QStringLiteral("tariffs-on-site-") + qt(tariff.id));
        texts->addWidget(site);
        row->addLayout(texts, 1);
        QCheckBox* on =
            enabledSwitch(QStringLiteral("Вкл"), tariff.enabled, QStringLiteral("tariffs-enabled-") + qt(tariff.id));
        QPushButton* edit = makeAppButton(QStringLiteral("Изменить тариф"),
                                          QStringLiteral("tariffs-edit-") + qt(tariff.id), AppButtonLook::text);
        for (QWidget* control : {static_cast<QWidget*>(site), static_cast<QWidget*>(on), static_cast<QWidget*>(edit)})
            control->setEnabled(!saving());
        row->addWidget(on);
        row->addWidget(edit);
        // A plain copy taken out of the optional, so that each of the three handlers captures a
        // value of its own and none refers to `shown`, which ends with this method.
        const InventoryCategory category = *shown;
        connect(site, &QCheckBox::toggled, this,
                [this, category, tariff](bool value) { setCategoryTariffShownOnSite(category, tariff, value); });
        connect(on, &QCheckBox::toggled, this,
                [this, category, tariff](bool value) { setCategoryTariffEnabled(category, tariff, value); });
        connect(edit, &QPushButton::clicked, this, [this, category, tariff] { editCategoryTariff(category, tariff); });
        column->addWidget(card);
    }
    column->addStretch(1);
    return tab;
}

// Holds fixed text alone, so it needs neither the catalog nor the store and can be shown before
// anything is loaded.
QWidget* RentalManagementWorkspace::buildOnlineTab() {
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->addStretch(1);
    column->addWidget(boldLabel(QStringLiteral("Онлайн-прокат"), 16), 0, Qt::AlignHCenter);
    QLabel* text = secondaryLabel(
        QStringLiteral("Раздел зарезервирован для доступности категорий, тарифов и правил онлайн-бронирования."));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch(1);
    return tab;
}

// Gathers the options from the fleet, the documents panel and the catalog, in that order. Each
// source may be empty, so the page can list categories before the catalog arrives. Both the
// categories tab and the documents screen use this list, which keeps them on the same set.
std::vector<IdTitleOption> RentalManagementWorkspace::workspaceCategoryOptions(
    const std::optional<InventoryCategoryCatalog>& catalog) const {
    std::vector<IdTitleOption> categories;
    if (catalog)
        for (const InventoryCategory& category : catalog->categories)
            categories.push_back({category.id, category.name});
    std::vector<IdTitleOption> panel;
    if (documents_) panel = documents_->panel.categoryOptions;
    return mergeOptionSources({state_.fleetOptions, panel, categories});
}

// `rebuild()` moves off this tab when there is no documents model, so `documents_` is set whenever
// this runs.
QWidget* RentalManagementWorkspace::buildDocumentsTab(const std::optional<InventoryCategoryCatalog>& catalog) {
    auto* screen = new RentalDocumentRulesScreen(documents_, workspaceCategoryOptions(catalog), catalog,
                                                 inputs_.dialogs.documents);
    // The rules are loaded on the first visit and not when the page is made. The flag belongs to
    // the page, so later redraws reuse the model with its unpublished edits. The screen is built
    // before the load starts, because the view binds its redraw to the model as it is built.
    if (!documentsLoaded_) {
        documentsLoaded_ = true;
        static_cast<void>(reloadContractRules(documents_));
    }
    return screen;
}

// The panel works on the draft as read at this moment. It does not see later writes by itself,
// which is why a change has to end in a redraw.
TariffCataloguePanelInputs RentalManagementWorkspace::tariffCatalogueInputs() {
    TariffCataloguePanelInputs panel;
    panel.catalogue = inputs_.readTariffDraft();
    QPointer<RentalManagementWorkspace> self(this);
    // Copied out of `inputs_` so that the change handler can write the draft without touching the
    // page, even if the page has been destroyed.
    std::function<void(TariffCatalogue)> write = inputs_.writeTariffDraft;
    panel.change = [self, write](TariffCatalogue next) {
        write(std::move(next));
        // Selecting the tab that is already selected queues a rebuild, and that rebuild reads the
        // draft just written. The write must come first, and the page is checked after it, since
        // the host's write function is free to do anything.
        if (!self.isNull()) self->selectTab(self->state_.selectedTab);
    };
    panel.catalogueId = inputs_.catalogueTariffId;
    panel.store = inputs_.store;
    panel.saveCategory = inputs_.save;
    panel.refreshRegistry = inputs_.refresh;
    panel.retryPendingCategorySave = inputs_.retryPendingCategorySave;
    panel.notice = inputs_.notice;
    panel.log = inputs_.log;
    panel.editTariff = inputs_.dialogs.editCatalogueTariff;
    panel.editClubPrices = inputs_.dialogs.editClubPrices;
    panel.confirm = inputs_.dialogs.confirmTariffReset;
    return panel;
}

// The task is dropped, not awaited: it starts running at once and goes on by itself. Failures are
// caught inside the coroutine, so none are lost with the dropped task. Without a save function the
// edit is silently ignored.
void RentalManagementWorkspace::saveEditedCategory(InventoryCategory category) {
    if (!inputs_.save) return;
    static_cast<void>(saveCategoryFromScreen(QPointer<RentalManagementWorkspace>(this), inputs_.save, inputs_.notice,
                                             inputs_.log, std::move(category)));
}

// Splits failures of a build in two. Those that `categoryBuildRefusalText` can put into words
// become a notice and an empty result; the others are thrown on to the caller unchanged.
std::optional<InventoryCategory> RentalManagementWorkspace::runCategoryBuildGuarded(
    const std::function<std::optional<InventoryCategory>()>& build) {
    try {
        return build();
    } catch (...) {
        const std::optional<std::string> refusal = categoryBuildRefusalText(std::current_exception());
        if (!refusal) throw;
        showNotice(*refusal);
        // The redraw puts controls back to the catalog's values. A switch has already flipped on
        // screen by the time its change is refused, and it would otherwise keep showing a state
        // that was not saved.
        rebuild();
    }
    return std::nullopt;
}

// An empty result means there is nothing to save, either because the build was refused or because
// it chose to return nothing. The build runs before this returns, so callers may capture their
// locals by reference; the save that may outlast them gets its own category.
void RentalManagementWorkspace::saveBuilt(const std::function<std::optional<InventoryCategory>()>& build) {
    if (std::optional<InventoryCategory> built = runCategoryBuildGuarded(build)) saveEditedCategory(std::move(*built));
}

// One path for adding, changing and deleting a tariff, told apart by `tariff` and by the dialog's
// answer. The dialog runs its own event loop, so the page is checked for being alive before its
// members are used again.
void RentalManagementWorkspace::editCategoryTariff(const InventoryCategory& category,
                                                   std::optional<TariffDefinition> tariff) {
    if (!inputs_.dialogs.editTariff) return;
    QPointer<RentalManagementWorkspace> self(this);
    // The second argument is true for a main category and false for a subcategory: booking is
    // offered in the dialog only for the former.
    const std::optional<TariffDialogResult> answer =
        inputs_.dialogs.editTariff(this, !category.parent_category_id.has_value(), tariff);
    if (self.isNull() || !answer) return;
    if (answer->deleted) {
        // Deleting a tariff that was not saved yet has nothing to remove, so it ends like a
        // cancelled dialog.
        if (!tariff) return;
        // An empty result means the tariff has to stay, and the person is told why. No redraw is
        // needed in that case, since the edit button, unlike a switch, has not changed its look.
        const std::optional<InventoryCategory> without = categoryWithoutTariff(category, tariff->id);
        if (!without) {
            showNotice(kKeepOneEnabledTariffText);
            return;
        }
        saveEditedCategory(*without);
        return;
    }
    // The old tariff is passed along with the form values, or an empty optional for a new one. A
    // refusal while building is shown as a notice by `saveBuilt`.
    saveBuilt(
        [&] { return categoryWithTariff(category, tariffDefinitionFromForm(answer->values, tariff, category.id)); });
}

void RentalManagementWorkspace::setCategoryTariffEnabled(const InventoryCategory& category,
                                                         const TariffDefinition& tariff, bool enabled) {
    // Switching off the last enabled tariff saves nothing.
    bool kept = false;
    // Tells the two kinds of empty result apart. If the build throws, the assignment to `kept` is
    // not reached and the guard has already shown its notice; if it returns empty, `kept` turns
    // true and the notice below is shown. Either way the person sees one message.
    saveBuilt([&]() -> std::optional<InventoryCategory> {
        std::optional<InventoryCategory> changed = categoryWithTariffEnabled(category, tariff.id, enabled);
        kept = !changed;
        return changed;
    });
    if (kept) {
        showNotice(kKeepOneEnabledTariffText);
        // With a single enabled tariff switched off, nothing is saved, so no registry change will
        // come to redraw the page. This call is what sets the switch back to on.
        rebuild();
    }
}

// Showing on the site has no rule here about a last remaining tariff, so it needs no notice of its
// own as switching off does.
void RentalManagementWorkspace::setCategoryTariffShownOnSite(const InventoryCategory& category,
                                                             const TariffDefinition& tariff, bool shown) {
    saveBuilt([&] { return categoryWithTariffShownOnSite(category, tariff.id, shown); });
}

void RentalManagementWorkspace::createCategoryFromScreen() { createCategoryUnder(std::nullopt); }

void RentalManagementWorkspace::addSubcategoryFromScreen(const std::string& mainCategoryId) {
    createCategoryUnder(mainCategoryId);
}

// Shared by the general button, which passes no main category, and by the subcategory button,
// which passes one. The dialog is offered the enabled main categories as possible parents.
void RentalManagementWorkspace::createCategoryUnder(const std::optional<std::string>& mainCategoryId) {
    if (!inputs_.dialogs.newCategory) return;
    const std::optional<InventoryCategoryCatalog> catalog =
        inputs_.store ? inputs_.store->currentCatalog() : std::nullopt;
    QPointer<RentalManagementWorkspace> self(this);
    std::optional<NewCategoryResult> result =
        inputs_.dialogs.newCategory(this, enabledMainCategories(catalog), mainCategoryId);
    if (self.isNull() || !result) return;
    // Keeps a category started from a main category's page under it even if the dialog returns no
    // parent. A parent chosen in the dialog is left as it is.
    if (mainCategoryId && !result->mainCategoryId) result->mainCategoryId = mainCategoryId;
    // Filled inside the build so that the new id is still at hand after `saveBuilt` has moved its
    // own copy away. It stays empty when the build is refused, and the view state is then left
    // alone.
    std::optional<InventoryCategory> created;
    saveBuilt([&] {
        created = newCategoryFromResult(*result);
        return *created;
    });
    if (!created) return;
    // Nothing is redrawn here. The ids wait in `state_` for the next rebuild, and are kept even if
    // the save fails later.
    state_.tariffsCategory = created->id;
    // Started from main category `a`, a new `b` is opened itself. Started from the general button,
    // `b` placed under `a` opens `a`, where `b` is listed, and `b` without a parent opens itself.
    state_.openedCategory = mainCategoryId ? created->id : created->parent_category_id.value_or(created->id);
}

// An unchanged name counts as a cancel, so no save and no new revision are asked for. The
// comparison is exact: a change of case or spacing is saved as a new name.
void RentalManagementWorkspace::renameCategoryFromScreen(const InventoryCategory& category) {
    if (!inputs_.dialogs.renameCategory) return;
    QPointer<RentalManagementWorkspace> self(this);
    const std::optional<std::string> name = inputs_.dialogs.renameCategory(this, category.name);
    if (self.isNull() || !name || *name == category.name) return;
    saveBuilt([&] {
        CategoryCopyChanges changes;
        changes.name = *name;
        return inventoryCategoryCopyWith(category, changes);
    });
}

// The dialog returns a complete category, so it goes straight to the save without a build step.
// The copy it started from is the one last drawn in the row.
void RentalManagementWorkspace::configureCategoryEquipment(const InventoryCategory& category) {
    if (!inputs_.dialogs.configureEquipment) return;
    QPointer<RentalManagementWorkspace> self(this);
    const std::optional<InventoryCategory> changed = inputs_.dialogs.configureEquipment(this, category);
    if (self.isNull() || !changed) return;
    saveEditedCategory(*changed);
}

// Tests for the refresh function again although the button is disabled without one, so it can also
// be called from elsewhere. The redraw follows when the coroutine ends.
void RentalManagementWorkspace::reloadCategories() {
    if (!inputs_.refresh) return;
    static_cast<void>(refreshCategoriesFromScreen(QPointer<RentalManagementWorkspace>(this), inputs_.refresh,
                                                  inputs_.notice, inputs_.log));
}

}  // namespace nurv
