/*
 * Turns the rights and callbacks in CatalogueSectionInputs into lists of entries, each with an id,
 * texts and a function that builds its page, and into the workspaces that show them. The item
 * functions ask operationsOf whether a kind has revision operations; a kind that has them gets its
 * page through cataloguePage, while another falls back to an older page or is left out. Widgets
 * are made only when a page function runs, so listing entries creates none. Catalogue pages also
 * register a leave guard, which runs confirmLeaveCatalogue when asked.
 */
#include "settings/screens/catalogs/catalogue_sections.h"

#include "settings/screens/catalogs/business_catalogue_pages.h"
#include "settings/screens/sections/settings_sections.h"

#include "core/base/text.h"
#include "ui/dialogs/confirm_discard_dialog.h"

#include <QPointer>

#include <utility>

namespace nurv {

namespace catalogue_section_parts {

// An unset callback and a callback that returns none give the same answer, so callers need only
// one test to choose between the editor, a fallback and no entry.
std::optional<CatalogRevisionOperations> operationsOf(const CatalogueSectionInputs& inputs, const std::string& kind) {
    if (!inputs.operations) return std::nullopt;
    return inputs.operations(kind);
}

// The catalogue page of a kind over its operations.
QCoro::Task<bool> confirmLeaveCatalogue(QPointer<QWidget> page) {
    // The page may be the editor itself or a widget that holds it, so both are tried. The search
    // runs at each question, not at registration, and so finds the editor the page holds at that
    // moment. A page that is gone, has no editor or has nothing unsaved may be left without a
    // dialog.
    CatalogEditorList* editor = qobject_cast<CatalogEditorList*>(page.data());
    if (editor == nullptr && !page.isNull()) editor = page->findChild<CatalogEditorList*>();
    if (editor == nullptr || !editor->hasUnsavedWork()) co_return true;
    // The dialog suspends this coroutine and the editor may be destroyed meanwhile, so it is
    // touched again only through this pointer. The title is likewise copied into the text before
    // the wait.
    QPointer<CatalogEditorList> held(editor);
    const std::string title = trimText(editor->options().title);
    const QString text =
        QStringLiteral("Изменения справочника «") + toQString(title) + QStringLiteral("» не сохранены. Уйти без них?");
    const bool dropped = co_await confirmDiscardDialog(page, text, QStringLiteral("Справочник не сохранён"));
    if (!dropped) co_return false;
    // The work is dropped before true is returned, so the caller leaves an editor that has already
    // let go of its changes. A refusal returns earlier and keeps them.
    if (!held.isNull()) held->discardUnsavedWork();
    co_return true;
}

// The page asks before it is left with unsaved changes, for as long as it
// exists.
QWidget* guardedCataloguePage(QWidget* page, LeaveGuardRegistry* guards) {
    // Without a registry the page is returned unguarded, and a null page is passed on for the
    // caller to handle.
    if (guards == nullptr || page == nullptr) return page;
    QPointer<QWidget> held(page);
    guards->add(page, [held] { return confirmLeaveCatalogue(held); });
    // The registry may be destroyed before the page. The raw guards pointer is therefore used only
    // while this lifetime token is alive; otherwise there is nothing left to remove.
    std::weak_ptr<const void> alive = guards->lifetime();
    // When destroyed is emitted the widget part of the page is already gone, so the page pointer
    // serves here only as the key of the guard to remove.
    QObject::connect(page, &QObject::destroyed, [guards, alive, page] {
        if (!alive.expired()) guards->remove(page);
    });
    return page;
}

// Copies what the page needs out of the inputs, so the returned function does not depend on the
// caller's reference. Each call builds a new page from the same copy and gives it a guard of its
// own.
std::function<QWidget*()> cataloguePage(const CatalogueSectionInputs& inputs, const std::string& kind,
                                        CatalogRevisionOperations operations, std::function<QWidget*()> fallback,
                                        CatalogDetailsEditor details = {}) {
    BusinessCataloguePageInputs page;
    page.operations = std::move(operations);
    page.workspaceApply = inputs.workspaceApply;
    page.fallbackPage = std::move(fallback);
    page.pointRename = inputs.pointRename;
    page.detailsEditor = std::move(details);
    page.loadPointRegisterDevices = inputs.loadPointRegisterDevices;
    page.clock = inputs.clock;
    page.log = inputs.log;
    LeaveGuardRegistry* guards = inputs.leaveGuards;
    return [kind, page, guards] { return guardedCataloguePage(buildBusinessCataloguePage(kind, page), guards); };
}

// Returns an empty function, not one that yields null, when there is no settings page builder;
// callers can then test the result before offering the page.
std::function<QWidget*()> settingsPageOf(const CatalogueSectionInputs& inputs, const std::string& subsection) {
    if (!inputs.settingsPage) return {};
    std::function<QWidget*(std::string)> build = inputs.settingsPage;
    return [build, subsection] { return build(subsection); };
}

SettingsVisibilityFacts visibilityFactsOf(const CatalogueSectionInputs& inputs) {
    SettingsVisibilityFacts facts;
    facts.mayManageSettings = inputs.organisationAdministration;
    facts.superAdminRoleWord = inputs.superAdminRoleWord;
    facts.superAdmin = inputs.superAdminLogin;
    facts.settingsControlClient = inputs.loyaltyClient;
    return facts;
}

// An empty list gives null and no empty workspace. The new workspace has no parent, so the caller
// takes ownership.
CatalogsWorkspace* workspaceOf(std::vector<SettingsSectionItem> items, const char* emptyText) {
    if (items.empty()) return nullptr;
    return new CatalogsWorkspace(std::move(items), QString::fromUtf8(emptyText));
}

}  // namespace catalogue_section_parts

using namespace catalogue_section_parts;

std::vector<SettingsSectionItem> businessCatalogueItems(const CatalogueSectionInputs& inputs) {
    std::vector<SettingsSectionItem> items;
    const bool admin = inputs.organisationAdministration;
    const std::optional<CatalogRevisionOperations> rental = operationsOf(inputs, "rental_category");
    if (inputs.rentalSectionVisible && inputs.rentalManagementPage) {
        std::function<QWidget*()> page;
        if (rental) {
            // The documents have an entry of their own below once the kind has operations, so the
            // fallback prefers the page without them and uses the full page only if that one is
            // not supplied.
            std::function<QWidget*()> fallback = inputs.rentalManagementWithoutDocuments
                                                     ? inputs.rentalManagementWithoutDocuments
                                                     : inputs.rentalManagementPage;
            page = cataloguePage(inputs, "rental_category", *rental, fallback, inputs.rentalCategoryDetails);
        } else {
            page = inputs.rentalManagementPage;
        }
        if (inputs.pageWrapper) {
            std::function<QWidget*(QWidget*)> wrap = inputs.pageWrapper;
            // The lambda copies the current page function before the assignment replaces it, so
            // the wrapper calls the inner builder and not itself.
            page = [wrap, page] { return wrap(page()); };
        }
        // The id and the last flag change together: with operations the entry is "rental_category"
        // and true, without them "legacy_rental_categories" and false.
        items.push_back({rental ? "rental_category" : "legacy_rental_categories", "Прокат",
                         "Категории, подкатегории и тарифы", QStringLiteral("⚙"), page, rental.has_value()});
    }
    // Listed only beside the rental editor. Without operations the entry above opens the full
    // management page instead.
    if (rental && inputs.rentalDocumentsPage)
        items.push_back({"legacy_rental_documents", "Прокат", "Договоры и правила", QStringLiteral("▤"),
                         inputs.rentalDocumentsPage, false});
    // Expense categories need both the administration right and the super-administrator role word.
    // Their id stays the same when the settings page stands in; only the flag tells the two cases
    // apart.
    if (admin && inputs.superAdminRoleWord) {
        const std::optional<CatalogRevisionOperations> ops = operationsOf(inputs, "expense_category");
        std::function<QWidget*()> finance = settingsPageOf(inputs, "financeCatalogs");
        items.push_back({"expense_category", "Оплата и расходы", "Категории расходов", QStringLiteral("₽"),
                         ops ? cataloguePage(inputs, "expense_category", *ops, finance) : finance, ops.has_value()});
    }
    if (admin) {
        if (const std::optional<CatalogRevisionOperations> ops = operationsOf(inputs, "payment_method"))
            items.push_back({"payment_method", "Оплата и расходы", "Способы оплаты", QStringLiteral("⊞"),
                             cataloguePage(inputs, "payment_method", *ops, {}), true});
        std::function<QWidget*()> categories = settingsPageOf(inputs, "catalogCategories");
        // Both kinds share one fallback page. For example, "part_category" without operations
        // becomes "legacy_part_category", opens that shared page and carries false.
        for (const auto& [kind, title, icon] : {std::tuple{"service_category", "Категории услуг", "⚒"},
                                                std::tuple{"part_category", "Категории запчастей", "№"}}) {
            const std::optional<CatalogRevisionOperations> ops = operationsOf(inputs, kind);
            items.push_back({ops ? std::string(kind) : "legacy_" + std::string(kind), "Мастерская и склад", title,
                             QString::fromUtf8(icon), ops ? cataloguePage(inputs, kind, *ops, categories) : categories,
                             ops.has_value()});
        }
        if (const std::optional<CatalogRevisionOperations> ops = operationsOf(inputs, "point_profile"))
            items.push_back({"point_profile", "Точки", "Точки: часы работы и сайт", QStringLiteral("⌂"),
                             cataloguePage(inputs, "point_profile", *ops, {}), true});
    }
    // The menu depends on the super-administrator login, not on the administration right. It is
    // added just before the statuses so that the two entries of one group stay adjacent.
    if (inputs.superAdminLogin)
        if (const std::optional<CatalogRevisionOperations> ops = operationsOf(inputs, "menu"))
            items.push_back(
                {"menu", "Интерфейс", "Меню", QStringLiteral("☰"), cataloguePage(inputs, "menu", *ops, {}), true});
    if (admin) {
        if (const std::optional<CatalogRevisionOperations> ops = operationsOf(inputs, "status"))
            items.push_back({"status", "Интерфейс", "Статусы", QStringLiteral("⚑"),
                             cataloguePage(inputs, "status", *ops, {}), true});
        if (const std::optional<CatalogRevisionOperations> ops = operationsOf(inputs, "referral_source"))
            items.push_back({"referral_source", "Клиенты", "Откуда узнали", QStringLiteral("✉"),
                             cataloguePage(inputs, "referral_source", *ops, {}), true});
    }
    return items;
}

CatalogsWorkspace* buildBusinessCatalogueList(const CatalogueSectionInputs& inputs) {
    return workspaceOf(businessCatalogueItems(inputs), "Списков, доступных этой учётной записи, нет.");
}

std::vector<SettingsSectionItem> kassaAndShiftItems(const CatalogueSectionInputs& inputs,
                                                    std::function<QWidget*()> shiftsPage) {
    std::vector<SettingsSectionItem> items;
    if (shiftsPage) items.push_back({"shift_windows", "Смена", "Окна смены", QStringLiteral("⟲"), shiftsPage, true});
    // The shift entry is added before this return, so a login without super-administrator rights
    // gets a list of one entry or none.
    if (!inputs.superAdminLogin) return items;
    if (inputs.kassaConnectionsPage)
        items.push_back(
            {"kassa_connections", "Касса", "Подключение касс", QStringLiteral("⇄"), inputs.kassaConnectionsPage, true});
    for (const auto& [kind, title, icon] :
         {std::tuple{"kassa", "Кассы точек", "₽"}, std::tuple{"receipt_line", "Строки чека", "≡"},
          std::tuple{"kassa_cashier", "Кассир в чеке", "★"}}) {
        // These register kinds have no older page, so a kind without operations is left out.
        if (const std::optional<CatalogRevisionOperations> ops = operationsOf(inputs, kind))
            items.push_back(
                {kind, "Касса", title, QString::fromUtf8(icon), cataloguePage(inputs, kind, *ops, {}), true});
    }
    return items;
}

CatalogsWorkspace* buildKassaAndShiftList(const CatalogueSectionInputs& inputs, std::function<QWidget*()> shiftsPage) {
    CatalogsWorkspace* workspace = workspaceOf(kassaAndShiftItems(inputs, std::move(shiftsPage)),
                                               "Пунктов кассы и смены, доступных этой учётной записи, нет.");
    // The workspace is null when no entry is available, so the name is set only on a real one.
    if (workspace != nullptr) workspace->setObjectName(QStringLiteral("kassa-and-shifts-workspace"));
    return workspace;
}

std::map<ControlCentreSection, std::function<QWidget*()>> buildControlCentreSettingsPages(
    const CatalogueSectionInputs& inputs) {
    std::map<ControlCentreSection, std::function<QWidget*()>> pages;
    const SettingsVisibilityFacts facts = visibilityFactsOf(inputs);
    for (const auto& [section, subsection] :
         {std::pair{ControlCentreSection::shiftSettings, "shifts"},
          std::pair{ControlCentreSection::clientDocuments, "clientsAndForms"},
          std::pair{ControlCentreSection::businessConstructor, "businessConstructor"}}) {
        if (!isSettingsSectionVisible(subsection, facts)) continue;
        // A visible section still gets no entry in the map when the settings page builder is
        // unset.
        if (std::function<QWidget*()> page = settingsPageOf(inputs, subsection)) pages[section] = page;
    }
    std::function<QWidget*()> shifts;
    if (const auto it = pages.find(ControlCentreSection::shiftSettings); it != pages.end()) shifts = it->second;
    // The combined list replaces the plain shift page whenever it has an entry. A
    // super-administrator login with a register connections page gets this section even if the
    // shift settings are hidden: shifts is then empty and the list starts with the registers.
    if (!kassaAndShiftItems(inputs, shifts).empty()) {
        // The returned functions outlive this call, so they hold a copy of the inputs and not the
        // reference.
        CatalogueSectionInputs held = inputs;
        pages[ControlCentreSection::shiftSettings] = [held, shifts]() -> QWidget* {
            return buildKassaAndShiftList(held, shifts);
        };
    }
    return pages;
}

}  // namespace nurv
