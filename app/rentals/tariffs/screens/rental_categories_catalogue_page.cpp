/*
 * Lists the registry's categories as cards and carries an edit from the dialog to the save.
 * rebuild() draws the list from the store's current catalogue, and a card's button passes just the
 * category id to editCategoryDetails(), which looks the category up again, opens the injected
 * dialog, applies the answer and starts the save coroutine. That coroutine reports a failure
 * through the notice and then redraws the page; a change of the registry redraws it too. The
 * opener functions at the top build a dialog callback of the kind the page takes.
 */
#include "rentals/tariffs/screens/rental_categories_catalogue_page.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/projections/rental_category_records.h"
#include "core/base/exception_text.h"
#include "core/errors/state_refusal_text.h"
#include "rentals/tariffs/screens/registry_change_rebuild.h"
#include "rentals/tariffs/screens/settings_view_parts.h"
#include "rentals/tariffs/screens/special_price_variant_editor_dialog.h"
#include "rentals/tariffs/screens/tariff_scheme_editor_dialog.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <set>

namespace nurv {

namespace {

// Properties that are no object, a missing key and a value that is no array all count as 0, so the
// summary needs no checks of its own.
std::size_t listSize(const Json& properties, const char* key) {
    if (!properties.is_object()) return 0;
    const auto it = properties.find(key);
    return it != properties.end() && it->is_array() ? it->size() : 0;
}

// The parameters are taken by value because the caller drops the task and returns while the save
// may still be waiting; references would then point at things already gone. The page may be closed
// in the meantime, hence the QPointer.
QCoro::Task<void> saveDetailsFromScreen(QPointer<RentalCategoriesCataloguePage> page,
                                        std::function<QCoro::Task<void>(InventoryCategory)> save,
                                        std::function<void(const std::string&)> notice, FailureLogLine log,
                                        InventoryCategory category) {
    try {
        co_await save(std::move(category));
    } catch (...) {
        // The text is made before the page is checked, so the failure is handed over together with
        // the log even when there is no page left to show a notice.
        const std::string text = personRefusalShown(std::current_exception(), "rental category save failed:", log);
        if (!page.isNull() && notice) notice(text);
    }
    // Runs after success and failure alike. Buttons drawn while the store was saving are disabled,
    // and it takes a new rebuild() to enable them.
    if (!page.isNull()) page->rebuild();
}

// Main categories in registry order, each followed by its subcategories;
// subcategories whose main category is missing come last.
std::vector<const InventoryCategory*> hierarchicalOrder(const InventoryCategoryCatalog& catalog) {
    // The pointers lead into the catalogue passed in, so it has to outlive the returned list.
    std::vector<const InventoryCategory*> ordered;
    std::set<std::string> placed;
    for (const InventoryCategory& main : catalog.categories) {
        if (main.parent_category_id) continue;
        ordered.push_back(&main);
        placed.insert(main.id);
        for (const InventoryCategory& sub : catalog.categories) {
            if (sub.parent_category_id && *sub.parent_category_id == main.id) {
                ordered.push_back(&sub);
                placed.insert(sub.id);
            }
        }
    }
    // Takes whatever the loops above did not place, including a category whose parent is itself a
    // subcategory. With S1 under M, then M, then S2 under an unknown X, the order becomes M, S1,
    // S2.
    for (const InventoryCategory& rest : catalog.categories)
        if (placed.count(rest.id) == 0) ordered.push_back(&rest);
    return ordered;
}

}  // namespace

std::string rentalTariffsSummary(const Json& properties) {
    const std::size_t tariffs = listSize(properties, "tariffs");
    // Returns before the special prices are counted, so a category with 3 of them and no tariff
    // still gets the invitation to add one.
    if (tariffs == 0) return "Добавить тариф";
    std::string text = "Тарифы: " + std::to_string(tariffs);
    if (const std::size_t variants = listSize(properties, "price_variants"); variants > 0)
        text += " · особых цен: " + std::to_string(variants);
    return text;
}

CategoryRentalDetailsInput categoryRentalDetailsInputOf(const InventoryCategory& category) {
    CategoryRentalDetailsInput input;
    input.id = category.id;
    input.name = category.name;
    input.parentCategoryId = category.parent_category_id;
    input.settings = categoryRentalSettings(category);
    return input;
}

InventoryCategory applyCategoryRentalDetails(const InventoryCategory& category, const Json& settings) {
    return withCategoryRentalSettings(category, settings);
}

// The returned function keeps its own copies of the loader and the log and can be called again
// later. The editors are made anew at each opening because they hold the parent of that call.
RentalCategoryDetailsOpener openRentalCategoryDetailsDialog(CategoryUnitsLoader unitsLoader, FailureLogLine log) {
    return [unitsLoader, log](QWidget* parent, const CategoryRentalDetailsInput& input) -> std::optional<Json> {
        CategoryRentalDetailsEditors editors;
        // The audience is not used: the scheme dialog gets the parent, the main mark and the
        // tariff.
        editors.tariffEditor = [parent](bool main, NurvRentalTariffAudience,
                                        const std::optional<TariffDefinition>& tariff) {
            return editCategoryTariffInSchemeDialog(parent, main, tariff);
        };
        editors.priceVariantEditor = specialPriceVariantEditor(parent, {}, log);
        editors.unitsLoader = unitsLoader;
        return showCategoryRentalDetails(input, std::move(editors), parent);
    };
}

// Wraps the details opener, so both forms lead to the same dialog; this one first converts the
// category into the dialog's input.
RentalCategoryDialogOpener openRentalCategoryDialog(CategoryUnitsLoader unitsLoader, FailureLogLine log) {
    RentalCategoryDetailsOpener details = openRentalCategoryDetailsDialog(std::move(unitsLoader), std::move(log));
    return [details](QWidget* parent, const InventoryCategory& category) -> std::optional<Json> {
        return details(parent, categoryRentalDetailsInputOf(category));
    };
}

RentalCategoriesCataloguePage::RentalCategoriesCataloguePage(RentalCategoriesPageInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("nurv-rental-categories-page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list lies on the page's own background.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
                              .arg(currentAppColors().pageBackground.name()));
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 8, 0);
    column_->setSpacing(10);
    column_->addWidget(headingLabel(QStringLiteral("Категории, подкатегории и тарифы"), 18));
    column_->addWidget(
        noteText(QStringLiteral("Тарифы, особые цены и комплектация каждой категории. Изменение "
                                "сохраняется на сервере сразу и действует на всех точках.")));
    scroll->setWidget(content);
    outer->addWidget(scroll);
    // The page is passed as the guard, which is what lets the callback hold a bare this. Without a
    // store there is nothing to listen to, and the page stays on its waiting note.
    if (inputs_.store) rebuildOnRegistryChange(*inputs_.store, this, [this] { rebuild(); });
    rebuild();
}

void RentalCategoriesCataloguePage::rebuild() {
    QVBoxLayout* list = replaceDialogBody(column_, body_, 8);
    const std::optional<InventoryCategoryCatalog> catalog =
        inputs_.store ? inputs_.store->currentCatalog() : std::nullopt;
    // A missing store and a store without a catalogue look the same here, as categories not
    // received yet; a catalogue that came but is empty gets its own text.
    if (!catalog || catalog->categories.empty()) {
        list->addWidget(noteText(catalog ? QStringLiteral("В справочнике пока нет категорий.")
                                         : QStringLiteral("Категории ещё не получены с сервера."),
                                 QStringLiteral("nurv-rental-categories-empty")));
        list->addStretch(1);
        return;
    }
    // The store is certain to exist at this point: without one the catalogue is none and the
    // branch above has returned.
    const bool saving = inputs_.store->saving();
    for (const InventoryCategory* category : hierarchicalOrder(*catalog)) {
        const QString id = qtText(category->id);
        QFrame* card = settingsCard(QStringLiteral("nurv-catalog-record-") + id);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(category->parent_category_id ? 36 : 14, 8, 10, 8);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(6);
        if (category->parent_category_id) {
            // A sub-category's drawn mark before its name, under its main category.
            titleRow->addWidget(drawnIconLabel(appChevronRightIcon(), currentAppColors().textSecondary, 16, nullptr,
                                               QStringLiteral("nurv-catalog-subcategory-mark-") + id));
        }
        titleRow->addWidget(headingLabel(qtText(category->name), 14), 1);
        names->addLayout(titleRow);
        if (!category->enabled) names->addWidget(noteText(QStringLiteral("Скрыто")));
        row->addLayout(names, 1);
        const std::string summary = rentalTariffsSummary(categoryRentalDetailsInputOf(*category).settings);
        QPushButton* details = makeAppButton(qtText(summary), QStringLiteral("nurv-catalog-record-details-") + id,
                                             AppButtonLook::outlined);
        setAppButtonIcon(details, appEditIcon(), AppButtonLook::outlined);
        details->setToolTip(QStringLiteral("Тарифы и настройки проката"));
        details->setEnabled(!saving);
        // The button keeps a copy of the id and not the pointer, which leads into a catalogue
        // local to this call.
        const std::string categoryId = category->id;
        connect(details, &QPushButton::clicked, this, [this, categoryId] { editCategoryDetails(categoryId); });
        row->addWidget(details);
        list->addWidget(card);
    }
    list->addStretch(1);
}

void RentalCategoriesCataloguePage::editCategoryDetails(const std::string& categoryId) {
    // The saving state is asked again although the buttons are disabled during a save: they show
    // the state of the last rebuild(), and this method can also be called from outside the page.
    if (!inputs_.store || inputs_.store->saving() || !inputs_.openDetails) return;
    const std::optional<InventoryCategoryCatalog> catalog = inputs_.store->currentCatalog();
    if (!catalog) return;
    // The category may have left the registry since the card was drawn; then nothing opens.
    const std::optional<InventoryCategory> category = findCategoryRegistryEntry(*catalog, categoryId);
    if (!category) return;
    const std::optional<Json> answer = inputs_.openDetails(this, *category);
    if (!answer) return;
    std::optional<InventoryCategory> changed;
    try {
        // Settings that break the category rules throw here, before anything is sent, and the
        // person sees the reason in the notice.
        changed = applyCategoryRentalDetails(*category, *answer);
    } catch (...) {
        const std::string text =
            personRefusalShown(std::current_exception(), "rental category details not applied:", inputs_.log);
        if (inputs_.notice) inputs_.notice(text);
        return;
    }
    if (!inputs_.save) return;
    // Nothing awaits the task, so saveDetailsFromScreen() has to deal with a failed save itself,
    // and it does so by catching every exception of the save.
    static_cast<void>(saveDetailsFromScreen(QPointer<RentalCategoriesCataloguePage>(this), inputs_.save, inputs_.notice,
                                            inputs_.log, std::move(*changed)));
}

}  // namespace nurv
