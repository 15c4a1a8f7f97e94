/*
 * Shows the services as a toolbar, a sortable header and a list, and passes the user's actions to
 * the callbacks of a shared constant config. Data comes in through `setConfig`; changes of search,
 * category and sort go through `change`, which edits the state, stores it and, like `setConfig`,
 * ends in `refresh`. `refresh` computes `shown_`, the indexes into the config's services that the
 * selection, the count and the rows rely on, so the config must not be replaced without it. Row
 * handlers ask for the current config at the moment of the click instead of keeping the one they
 * were built from.
 */
#include "repairs/screens/services/services_list_view.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "repairs/operations/catalog/service_labour_minutes.h"
#include "shell/lists/catalog_list_search_fields.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_row.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/section_toolbar.h"
#include "ui/kit/windows_table_header.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_action_item.h"
#include "ui/toolbar/toolbar_caption.h"
#include "ui/toolbar/toolbar_dropdown.h"
#include "ui/toolbar/toolbar_search_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The values are positions in `body_`, so they must follow the order in which the constructor adds
// the pages.
enum ServicesBodyPage { servicesListPage = 0, servicesEmptyPage = 1, servicesNoMatchPage = 2 };

constexpr const char* kServicesTableId = "services-list";

QString serviceText(const std::string& text) { return QString::fromStdString(text); }

// The widths 4, 3, 2, 2 are repeated by the cells in `serviceRow`; change both together or the
// header no longer lines up with the cells. The last text of a column is the sort key that
// `shownServiceIndexes` compares, so a new sortable column needs a branch there.
std::vector<WindowsTableColumn> serviceTableColumns() {
    return {{QStringLiteral("Название"), 4, QStringLiteral("name")},
            {QStringLiteral("Категория"), 3, QStringLiteral("category")},
            {QStringLiteral("Цена"), 2, QStringLiteral("price")},
            {QStringLiteral("Минут"), 2, QStringLiteral("labor_minutes")}};
}

using ServicesConfigSource = std::function<std::shared_ptr<const ServicesListConfig>()>;

// Deletion is listed even when it is not possible, then greyed out; the other actions appear only
// when their callback is set. The list describes the config at the time of the refresh, so the row
// handler checks the callbacks again.
std::vector<RowContextAction> serviceRowActions(const ServicesListConfig& config) {
    std::vector<RowContextAction> actions;
    const auto add = [&](const char* id, const char* label, bool enabled, bool destructive) {
        RowContextAction action;
        action.id = QString::fromLatin1(id);
        // The labels are Cyrillic and need UTF-8 decoding, while the ids are plain ASCII and are
        // compared as Latin-1 in the row handler.
        action.label = QString::fromUtf8(label);
        action.enabled = enabled;
        action.destructive = destructive;
        actions.push_back(action);
    };
    if (config.newService) add("new", "Новая услуга", true, false);
    if (config.open) add("open", "Открыть услугу", true, false);
    add("delete", "Удалить услугу", static_cast<bool>(config.deleteService) && !config.busy, true);
    if (config.refresh) add("refresh", "Обновить", true, false);
    return actions;
}

// What every row of one rebuild shares: the source of the shown config and
// the row menu's actions.
struct ServiceRowsShared {
    // A function, not a config: a row clicked after a later `setConfig` reaches the new callbacks,
    // and gets null once the screen is gone.
    ServicesConfigSource current;
    std::vector<RowContextAction> contextActions;
};

DataListRow serviceRow(const ServicesListConfig& config, const ServiceRecord& service,
                       const ServiceRowsShared& shared) {
    const ServicesConfigSource& current = shared.current;
    const AppColors& colors = currentAppColors();
    // Any non-blank `local_state` counts as pending; it changes the icon, the line under the name
    // and the price cell.
    const bool pending = !trimText(service.local_state).empty();
    const std::int64_t minutes = serviceLaborMinutes(service);
    DataListRow row;
    row.key = QStringLiteral("service-row-") + QString::number(service.id);
    row.tableKey = QString::fromLatin1(kServicesTableId);
    // Compared with `isSameService`, so the mark stays on a service whose numeric id has changed
    // while its `local_ref` is the same.
    row.selected = config.selectedService && isSameService(*config.selectedService, service);
    row.selectedBackground = colors.primaryTint;
    row.leading = pending ? rentalGlyphIcon(RentalGlyph::clock, colors.warning)
                          : rentalGlyphIcon(RentalGlyph::receipt, colors.primary);
    const QString name = trimText(service.name).empty() ? QStringLiteral("Без названия") : serviceText(service.name);
    std::vector<std::string> under;
    if (!trimText(service.description).empty()) under.push_back(trimText(service.description));
    if (pending) under.push_back("ожидает синхронизации");
    // The row carries its texts twice. The row subtitle includes the category and the duration;
    // the title cell leaves them out, since they have columns of their own, and adds the pending
    // note instead.
    std::vector<std::string> subtitle = {categoryLabelOrNone(service), formatLaborDuration(minutes)};
    if (!trimText(service.description).empty()) subtitle.push_back(trimText(service.description));
    row.title = name;
    row.subtitle = serviceText(joinTexts(subtitle, " · "));
    DataListCell title;
    title.content = cellTitleSubtitle(name, serviceText(joinTexts(under, " · ")));
    title.flex = 4;
    title.maxLines = 2;
    row.cells.push_back(title);
    DataListCell category;
    category.content.text = serviceText(categoryLabelOrNone(service));
    category.flex = 3;
    row.cells.push_back(category);
    DataListCell price;
    // Only the display changes for a pending service: sorting by price still uses its `price`, so
    // "очередь" rows can stand between priced ones.
    const QString value = pending ? QStringLiteral("очередь") : serviceText(formatRublesExact(service.price));
    price.content.text = value;
    RowValueChip chip{value};
    chip.accent = !pending;
    price.content.chip = chip;
    price.flex = 2;
    row.cells.push_back(price);
    DataListCell labour;
    labour.content.text = QString::number(minutes);
    labour.flex = 2;
    row.cells.push_back(labour);
    // The handlers own a copy of the service, so they do not depend on the vector it came from.
    // The local `c` keeps the config alive during the call, even if the callback leads to
    // `setConfig`.
    row.onTap = [current, service] {
        if (const auto c = current(); c && !c->busy && c->select) c->select(service);
    };
    row.onDoubleTap = [current, service] {
        if (const auto c = current(); c && !c->busy && c->open) c->open(service);
    };
    row.contextActions = shared.contextActions;
    // The menu may have been built from an older config, so each callback is tested again, and
    // deletion also waits for `busy` to end.
    row.onContextAction = [current, service](const QString& id) {
        const auto c = current();
        if (!c) return;
        if (id == QLatin1String("new") && c->newService) c->newService();
        if (id == QLatin1String("open") && c->open) c->open(service);
        if (id == QLatin1String("delete") && c->deleteService && !c->busy) c->deleteService(service);
        if (id == QLatin1String("refresh") && c->refresh) c->refresh();
    };
    return row;
}

}  // namespace

// The config starts as an empty object, not null, so the handlers can read it before the first
// `setConfig`. Preferences are restored before the widgets are built, so the first `refresh`
// already shows the stored filters.
ServiceCatalogScreen::ServiceCatalogScreen(UiPreferenceStore& store, Clock& clock, QWidget* parent)
    : QWidget(parent), store_(store), clock_(clock), config_(std::make_shared<const ServicesListConfig>()) {
    restoreServiceCatalogPreferences(state_, store_);
    setObjectName(QStringLiteral("services_list_screen"));
    const AppColors& colors = currentAppColors();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Услуги"));
    title->setObjectName(QStringLiteral("services_title"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(colors.text.name()));
    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("services_count"));
    count_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textMuted.name()));
    titleRow->addWidget(title);
    titleRow->addSpacing(12);
    titleRow->addWidget(count_, 1);
    layout->addLayout(titleRow);

    newService_ = new ToolbarActionItem({QStringLiteral("Новая услуга"),
                                         [this] {
                                             // The copy holds the config until the callback
                                             // returns; if the callback calls `setConfig`, the
                                             // function being run would otherwise be destroyed
                                             // with the old config.
                                             const auto config = config_;
                                             if (config->newService && !config->busy) config->newService();
                                         },
                                         rentalGlyphIcon(RentalGlyph::add, colors.onPrimary), false, false, true});
    newService_->setObjectName(QStringLiteral("services_new"));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("services_search"));
    searchField_ = new ToolbarSearchField({search_, QStringLiteral("Название или описание"), true, 240,
                                           [this](const QString& text) {
                                               const std::string typed = toStdString(text);
                                               // `refresh` writes the state into this field as
                                               // well. Should that come back as a typed text, it
                                               // equals the state and stops here instead of storing
                                               // and refreshing again.
                                               if (typed == state_.searchText) return;
                                               change([&](ServiceCatalogScreenState& s) { s.searchText = typed; });
                                           }},
                                          clock_);
    // A fixed host in the toolbar: the picker inside it is replaced by `refresh` whenever the
    // category names change.
    auto* categoryItem = new QWidget;
    categorySlot_ = new QVBoxLayout(categoryItem);
    categorySlot_->setContentsMargins(0, 0, 0, 0);
    reset_ = new ToolbarActionItem({QStringLiteral("Сброс фильтров"),
                                    [this] {
                                        if (config_->busy) return;
                                        // Both filters are cleared in one edit, so there is one
                                        // store and one refresh. The sort key and direction are
                                        // kept.
                                        change([](ServiceCatalogScreenState& s) {
                                            s.searchText.clear();
                                            s.categoryFilter.clear();
                                        });
                                    },
                                    rentalGlyphIcon(RentalGlyph::filterOff, colors.primary)});
    reset_->setObjectName(QStringLiteral("services_reset"));
    open_ = new ToolbarActionItem({QStringLiteral("Открыть услугу"), [this] {
                                       const auto config = config_;
                                       // No separate `busy` test is needed, as `selectedShown`
                                       // answers none while the config is busy.
                                       if (const auto service = selectedShown(); service && config->open)
                                           config->open(*service);
                                   }});
    open_->setObjectName(QStringLiteral("services_open"));
    delete_ = new ToolbarActionItem({QStringLiteral("Удалить услугу"),
                                     [this] {
                                         const auto config = config_;
                                         if (const auto service = selectedShown(); service && config->deleteService)
                                             config->deleteService(*service);
                                     },
                                     QIcon(), false, true});
    delete_->setObjectName(QStringLiteral("services_delete"));
    history_ = new ToolbarActionItem({QStringLiteral("История"),
                                      [this] {
                                          const auto config = config_;
                                          if (config->history && !config->busy) config->history();
                                      },
                                      rentalGlyphIcon(RentalGlyph::history, colors.primary)});
    history_->setObjectName(QStringLiteral("services_history"));
    auto* toolbar = new SectionToolbar(
        {newService_, new ToolbarDivider, new ToolbarLabeledItem(QStringLiteral("Поиск"), searchField_),
         new ToolbarLabeledItem(QStringLiteral("Категория"), categoryItem), reset_, open_, delete_, history_},
        QStringLiteral("services_toolbar"));
    toolbar->setObjectName(QStringLiteral("services_toolbar"));
    layout->addWidget(toolbar);

    body_ = new QStackedWidget;
    auto* listPageWidget = new QWidget;
    auto* listLayout = new QVBoxLayout(listPageWidget);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    headerSlot_ = new QVBoxLayout;
    listLayout->addLayout(headerSlot_);
    list_ = new DataListView;
    list_->setObjectName(QStringLiteral("services_list"));
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    listLayout->addWidget(list_, 1);
    body_->addWidget(listPageWidget);
    for (const QString& text :
         {QStringLiteral("Услуги еще не загружены"), QStringLiteral("По фильтрам ничего не найдено")}) {
        auto* label = new QLabel(text);
        // The object name depends on the first word of the label, so rewording the "not loaded"
        // text can silently change the name the widget is found by.
        label->setObjectName(text.startsWith(QStringLiteral("Услуги")) ? QStringLiteral("services_empty")
                                                                       : QStringLiteral("services_no_match"));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textMuted.name()));
        body_->addWidget(label);
    }
    layout->addWidget(body_, 1);
    // Must stay last: it uses the widgets made above, and it creates the category picker and the
    // table header.
    refresh();
}

// Replaces the whole config instead of editing it, so a callback still running keeps the old one
// intact. The refresh is required, because `shown_` still holds indexes into the previous service
// list.
void ServiceCatalogScreen::setConfig(ServicesListConfig config) {
    config_ = std::make_shared<const ServicesListConfig>(std::move(config));
    refresh();
}

// The one path for user changes to the filters and the sort. Without a signed-in user nothing is
// stored, yet the change still applies to the screen.
void ServiceCatalogScreen::change(const std::function<void(ServiceCatalogScreenState&)>& edit) {
    edit(state_);
    storeServiceCatalogPreferences(state_, store_);
    refresh();
}

// A selected service that the filters hide counts as not selected, so the toolbar cannot open or
// delete a row the user does not see. The record returned comes from the current list, not from
// the config's `selectedService`, whose values may be older.
std::optional<ServiceRecord> ServiceCatalogScreen::selectedShown() const {
    if (!config_->selectedService || !config_->services || config_->busy) return std::nullopt;
    for (const std::size_t i : shown_)
        if (isSameService(*config_->selectedService, (*config_->services)[i])) return (*config_->services)[i];
    return std::nullopt;
}

// The list pointer needs no test: when it is null, `refresh` has left `shown_` empty and the loop
// does not run.
std::vector<ServiceRecord> ServiceCatalogScreen::shownServices() const {
    std::vector<ServiceRecord> out;
    for (const std::size_t i : shown_) out.push_back((*config_->services)[i]);
    return out;
}

void ServiceCatalogScreen::refresh() {
    // Static, so the reference below has something lasting to bind to when the config has no list;
    // a missing list is then handled like an empty one.
    static const std::vector<ServiceRecord> none;
    const ServicesListConfig& config = *config_;
    const std::vector<ServiceRecord>& services = config.services ? *config.services : none;
    // Comes first, since the count, `selectedShown` and the rows below all read `shown_`.
    shown_ = shownServiceIndexes(services, state_, config.categoryNames);
    count_->setText(serviceText(servicesCountText(shown_.size(), services.size())));
    // Written only when different: `setText` moves the cursor to the end and drops the undo
    // history, which would disturb the user while typing.
    if (search_->text() != serviceText(state_.searchText)) search_->setText(serviceText(state_.searchText));
    if (categoryPicker_ == nullptr || categoryOptions_ != config.categoryNames) {
        if (categoryPicker_ != nullptr) {
            categorySlot_->removeWidget(categoryPicker_);
            categoryPicker_->deleteLater();
        }
        categoryOptions_ = config.categoryNames;
        // The empty value stands for all categories, matching an empty `categoryFilter`.
        std::vector<ChoiceOption> options = {{QString(), QStringLiteral("Все категории")}};
        for (const std::string& name : categoryOptions_) options.push_back({serviceText(name), serviceText(name)});
        categoryPicker_ = new ListFilterDropdown(
            serviceText(state_.categoryFilter), options,
            [this](const QString& value) {
                change([&](ServiceCatalogScreenState& s) { s.categoryFilter = toStdString(value); });
            },
            true, 200);
        categoryPicker_->setObjectName(QStringLiteral("services_category_filter"));
        categorySlot_->addWidget(categoryPicker_);
    } else {
        categoryPicker_->setValue(QVariant(serviceText(state_.categoryFilter)));
    }
    // Open and delete are missing from this group because their state also depends on the
    // selection; `selectedShown` covers `busy` for them.
    const bool idle = !config.busy;
    for (QWidget* control : std::vector<QWidget*>{newService_, searchField_, categoryPicker_, reset_, history_})
        control->setEnabled(idle);
    newService_->setVisible(static_cast<bool>(config.newService));
    history_->setVisible(static_cast<bool>(config.history));
    const bool selected = selectedShown().has_value();
    open_->setEnabled(selected && static_cast<bool>(config.open));
    delete_->setEnabled(selected && static_cast<bool>(config.deleteService));

    // The header is built for one key and direction, so it is replaced when either changes and
    // kept on other refreshes, such as those from typing in the search.
    if (header_ == nullptr || headerKey_ != state_.sortKey || headerAscending_ != state_.ascending) {
        if (header_ != nullptr) {
            headerSlot_->removeWidget(header_);
            // Deleted later, not at once: a click on this very header leads here through `onSort`
            // and `change`, so its own handler is still running.
            header_->deleteLater();
        }
        headerKey_ = state_.sortKey;
        headerAscending_ = state_.ascending;
        WindowsTableHeaderOptions header;
        header.columns = serviceTableColumns();
        header.tableKey = kServicesTableId;
        header.sortKey = serviceText(state_.sortKey);
        header.ascending = state_.ascending;
        header.onSort = [this](const QString& key) {
            change([&](ServiceCatalogScreenState& s) { applyServiceSortClick(s, toStdString(key)); });
        };
        header_ = new WindowsTableHeader(header);
        header_->setObjectName(QStringLiteral("services_table_header"));
        headerSlot_->addWidget(header_);
    }
    // The row handlers are stored in the list model and may be copied elsewhere; the guarded
    // pointer turns null when the screen is destroyed, and they then do nothing.
    const QPointer<ServiceCatalogScreen> self(this);
    ServiceRowsShared shared;
    shared.current = [self]() -> std::shared_ptr<const ServicesListConfig> {
        return self.isNull() ? nullptr : self->config_;
    };
    shared.contextActions = serviceRowActions(config);
    std::vector<DataListRow> rows;
    rows.reserve(shown_.size());
    for (const std::size_t i : shown_) rows.push_back(serviceRow(config, services[i], shared));
    list_->listModel()->setRows(std::move(rows));
    // The two empty pages differ by cause: with 12 services and none matching, the "no match" page
    // shows; with no services at all, the "not loaded" page shows even if a search is set.
    body_->setCurrentIndex(services.empty() ? servicesEmptyPage
                                            : (shown_.empty() ? servicesNoMatchPage : servicesListPage));
}

}  // namespace nurv
