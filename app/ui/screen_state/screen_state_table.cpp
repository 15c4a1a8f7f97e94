#include "ui/screen_state/screen_state_table.h"

#include "core/base/errors.h"

#include <QPointF>
#include <QVariantList>
#include <QVariantMap>

#include <utility>

namespace nurv {
namespace {

ReleaseStep T(std::string name) { return {ReleaseKind::textController, std::move(name)}; }
ReleaseStep texts() { return {ReleaseKind::allTextControllers, {}}; }
ReleaseStep focus(std::string name) { return {ReleaseKind::focusNode, std::move(name)}; }
ReleaseStep scrolls() { return {ReleaseKind::scrollControllers, {}}; }
ReleaseStep timer(std::string name) { return {ReleaseKind::cancelTimer, std::move(name)}; }
ReleaseStep generation(std::string name) { return {ReleaseKind::advanceGeneration, std::move(name)}; }
ReleaseStep detach(std::string name) { return {ReleaseKind::detach, std::move(name)}; }

// Writes one row in the table's own words.
class Row {
public:
    explicit Row(std::string name) { row_.name = std::move(name); }
    Row& text(std::string name, std::string initial = {}, std::string key = {}) {
        row_.texts.push_back({std::move(name), std::move(initial), std::move(key)});
        return *this;
    }
    Row& texts(int count, const std::string& prefix = "text") {
        for (int i = 1; i <= count; ++i) text(prefix + std::to_string(i));
        return *this;
    }
    // The period from and to controllers of a list, defaulting to today.
    Row& period(const std::string& keyPrefix) {
        row_.texts.push_back({"periodFrom", {}, {}, ComputedSeed::storedPeriodOrToday, keyPrefix + ".date.from"});
        row_.texts.push_back({"periodTo", {}, {}, ComputedSeed::storedPeriodOrToday, keyPrefix + ".date.to"});
        return *this;
    }
    Row& computedText(std::string name, ComputedSeed seed) {
        row_.texts.push_back({std::move(name), {}, {}, seed, {}});
        return *this;
    }
    Row& focusNode(std::string label = {}) {
        row_.focusNodes.push_back(std::move(label));
        return *this;
    }
    Row& scrollControllers(int count) {
        row_.scrollControllers = count;
        return *this;
    }
    Row& overlay() {
        row_.overlayPair = true;
        return *this;
    }
    Row& formKey() {
        ++row_.formKeys;
        return *this;
    }
    Row& value(std::string name, QVariant initial, std::string key = {}) {
        row_.values.push_back({std::move(name), std::move(initial), std::move(key)});
        return *this;
    }
    Row& flag(std::string name, bool initial = false, std::string key = {}) {
        return value(std::move(name), initial, std::move(key));
    }
    Row& word(std::string name, const char* initial, std::string key = {}) {
        return value(std::move(name), QString::fromUtf8(initial), std::move(key));
    }
    Row& integer(std::string name, qlonglong initial = 0, std::string key = {}) {
        return value(std::move(name), initial, std::move(key));
    }
    // Flags the table lists only by count, named flag1, flag2, … in order.
    Row& flags(int trueCount, int falseCount) {
        for (int i = 0; i < trueCount + falseCount; ++i) flag("flag" + std::to_string(++flagCount_), i < trueCount);
        return *this;
    }
    Row& textsEmpty(int count) {
        for (int i = 0; i < count; ++i) word("textValue" + std::to_string(++textCount_), "");
        return *this;
    }
    Row& counters(int count) {
        for (int i = 0; i < count; ++i) integer("counter" + std::to_string(++counterCount_));
        return *this;
    }
    Row& list(std::string name) { return value(std::move(name), QVariantList()); }
    Row& map(std::string name) { return value(std::move(name), QVariantMap()); }
    Row& set(std::string name) { return value(std::move(name), QVariantList()); }
    Row& computed(std::string name, ComputedSeed seed, std::string key = {}) {
        row_.values.push_back({std::move(name), {}, std::move(key), seed});
        return *this;
    }
    Row& late(std::initializer_list<const char*> names) {
        for (const char* n : names) row_.lateFields.emplace_back(n);
        return *this;
    }
    Row& lateCount(int count) {
        for (int i = 0; i < count; ++i) row_.lateFields.push_back("late" + std::to_string(++lateCount_));
        return *this;
    }
    Row& releases(std::vector<ReleaseStep> steps) {
        row_.release = std::move(steps);
        return *this;
    }
    operator ScreenStateRow() const { return row_; }

private:
    ScreenStateRow row_;
    int flagCount_ = 0;
    int textCount_ = 0;
    int counterCount_ = 0;
    int lateCount_ = 0;
};

std::vector<ScreenStateRow> listScreens() {
    std::vector<ScreenStateRow> rows;
    rows.push_back(Row("ClientsListScreenState")
                       .word("sortKey", "", "clients.sort.key")
                       .flag("ascending", true, "clients.sort.asc"));
    rows.push_back(Row("PartsListScreenState")
                       .text("search", "", "parts.search")
                       .word("category", "", "parts.category")
                       .word("sortKey", "", "parts.sort.key")
                       .flag("ascending", true, "parts.sort.asc")
                       .flag("hideZeroStock", false, "parts.hide_zero")
                       .late({"listQuery"})
                       .releases({T("search")}));
    rows.push_back(Row("ServiceCatalogScreenState")
                       .text("search", "", "services.search")
                       .word("category", "", "services.category")
                       .word("sortKey", "", "services.sort.key")
                       .flag("ascending", true, "services.sort.asc")
                       .late({"listQuery"})
                       .releases({T("search")}));
    rows.push_back(Row("InventoryListScreenState")
                       .text("search", "", "inventory.search")
                       .word("category", "", "inventory.category")
                       .late({"statusFilter"})
                       .releases({T("search")}));
    rows.push_back(Row("EmployeesListState")
                       .text("search", "", "employees.search")
                       .word("pointFilter", "", "employees.point")
                       .releases({T("search")}));
    rows.push_back(Row("UsersListState")
                       .text("search", "", "users.search")
                       .word("roleFilter", "", "users.role")
                       .releases({T("search")}));
    rows.push_back(Row("ShopScreenState")
                       .text("catalogSearch", "", "shop.search")
                       .text("text2")
                       .text("text3")
                       .text("text4")
                       .word("section", "all", "shop.section")
                       .word("view", "catalog")
                       .word("category", "", "shop.category")
                       .textsEmpty(3)
                       .word("salesHistoryError", "")
                       .list("rows")
                       .map("integers")
                       .flags(0, 4)
                       .lateCount(1)
                       .releases({texts()}));
    rows.push_back(Row("CashScreenState")
                       .text("search")
                       .text("periodFrom", "", "cash.date.from")
                       .text("periodTo", "", "cash.date.to")
                       .word("lastAppliedSearch", "")
                       .word("paymentFilter", "", "cash.payment")
                       .word("employeeFilter", "", "cash.employee")
                       .word("sortKey", "date", "cash.sort.key")
                       .flag("ascending", false, "cash.sort.asc")
                       .flag("showShifts", false, "cash.show_shifts")
                       .releases({texts()}));
    rows.push_back(Row("RentalsScreenState")
                       .text("search")
                       .period("rental")
                       .scrollControllers(4)
                       .word("view", "list", "rental.view")
                       .word("boardCreationMode", "rental")
                       .value("boardZoom", 1.0, "rental.schedule.zoom")
                       .word("sortKey", "start", "rental.sort.key")
                       .flag("ascending", false, "rental.sort.asc")
                       .word("statusFilter", "", "rental.status")
                       .word("lastAppliedSearch", "")
                       .list("rows")
                       .computed("currentTimeMark", ComputedSeed::now)
                       .late({"shownBoardDay"})
                       .releases({timer("timer"), texts(), scrolls()}));
    rows.push_back(Row("BookingsScreenState")
                       .text("search", "", "bookings.search")
                       .period("bookings")
                       .word("statusFilter", "", "bookings.status")
                       .word("paymentFilter", "", "bookings.payment")
                       .releases({texts()}));
    rows.push_back(Row("RepairsListScreenState")
                       .text("search")
                       .period("repair")
                       .word("lastAppliedSearch", "")
                       .word("statusFilter", "", "repair.status")
                       .word("employeeFilter", "", "repair.employee")
                       .word("sortKey", "", "repair.sort.key")
                       .flag("ascending", true, "repair.sort.asc")
                       .releases({texts()}));
    rows.push_back(Row("ActivityAuditScreenState")
                       .text("search")
                       .flag("loading")
                       .word("errorText", "")
                       .word("lastAppliedSearch", "")
                       .word("pointFilter", "")
                       .word("employeeFilter", "")
                       .integer("requestGeneration")
                       .word("sortColumn", "date")
                       .flag("ascending", false)
                       .late({"periodFrom", "periodTo"})
                       .releases({timer("searchDelay"), T("search")}));
    rows.push_back(Row("EmployeeControlStatsState")
                       .computed("periodDays", ComputedSeed::employeeStatisticsDays, "superadmin.employee_control.days")
                       .flag("loading")
                       .word("errorText", "")
                       .word("searchText", ""));
    rows.push_back(Row("PersonalSettingsState")
                       .word("startSection", "home", "workspace.start")
                       .flag("rememberPoint", true, "workspace.remember_point")
                       .flag("compact", true, "workspace.compact")
                       .flag("loading", true)
                       .flag("saving")
                       .word("message", "")
                       .releases({detach("leaveGuard")}));
    rows.push_back(Row("NavigationSidebarState")
                       .overlay()
                       .scrollControllers(2)
                       .flag("expanded", true, "navigation.expanded")
                       .flags(0, 2)
                       .releases({timer("timer"), scrolls()}));
    return rows;
}

std::vector<ScreenStateRow> businessForms() {
    std::vector<ScreenStateRow> rows;
    rows.push_back(Row("NewRentalFormState")
                       .text("text1")
                       .computed("submissionId", ComputedSeed::uuidV4)
                       .computed("secondSubmissionId", ComputedSeed::uuidV4)
                       .word("paymentMethod", "cash")
                       .flags(1, 4)
                       .list("selectedBikeKeys")
                       .list("selectedItemIds")
                       .lateCount(15)
                       .releases({texts(), detach("textControllers")}));
    rows.push_back(Row("NewBookingFormState").lateCount(11).releases({detach("textControllers")}));
    rows.push_back(Row("BookingIssueDialogState")
                       .text("promoCode")
                       .word("paymentMethodLabel", "Карта")
                       .late({"chosenItems", "duration"})
                       .releases({T("promoCode")}));
    rows.push_back(Row("RentalEditDialogState").texts(4).flags(0, 5).lateCount(13).releases({texts()}));
    rows.push_back(Row("RentalExtensionDialogState")
                       .computedText("basis", ComputedSeed::extensionBasis)
                       .integer("extensionSteps", 1)
                       .word("paymentChoice", "transfer")
                       .integer("requestGeneration")
                       .releases({T("basis")}));
    rows.push_back(Row("RentalAnnulmentDialogState")
                       .text("reason")
                       .text("confirmationWord")
                       .word("annulmentKind", "test")
                       .flags(0, 2));
    rows.push_back(Row("PartialReturnDialogState")
                       .set("selectedItemKeys")
                       .flags(0, 1)
                       .textsEmpty(1)
                       .lateCount(2)
                       .releases({detach("textControllers")}));
    rows.push_back(
        Row("CloseRentalDialogState").textsEmpty(4).flags(0, 1).lateCount(5).releases({detach("textControllers")}));
    rows.push_back(Row("EquipmentPickerState").late({"equipment", "key"}));
    rows.push_back(Row("OdometerReadingsDialogState")
                       .formKey()
                       .map("issueReadings")
                       .map("returnReadings")
                       .releases({detach("issueReadings"), detach("returnReadings")}));
    rows.push_back(Row("DurationWheelPickerState")
                       .integer("lastScrollDirection", 1)
                       .integer("tickCounter")
                       .lateCount(4)
                       .releases({timer("tick"), detach("animation"), detach("ticker")}));
    rows.push_back(Row("NewClientDialogState").texts(5).flags(0, 2).releases({texts()}));
    rows.push_back(Row("ClientPickerFieldState")
                       .late({"textController", "focusNode"})
                       .releases({detach("textController"), detach("focusNode")}));
    rows.push_back(Row("ReferralSourcePickerState")
                       .text("customAnswer")
                       .late({"options", "selected"})
                       .releases({T("customAnswer")}));
    rows.push_back(Row("ClubCardAccessPanelState")
                       .computed("clockBase", ComputedSeed::clockBaseSeconds)
                       .flag("flag1")
                       .flag("flag2")
                       .flag("flag3")
                       .flag("closingScheduled")
                       .late({"statusMap"})
                       .releases({timer("statusPoll"), timer("countdown")}));
    rows.push_back(Row("PromoCodeFormState")
                       .scrollControllers(1)
                       .text("text1")
                       .text("text2")
                       .text("text3", "1")
                       .text("text4", "10")
                       .text("text5", "1")
                       .text("text6", "1")
                       .word("discountType", "percent")
                       .flags(0, 3)
                       .late({"editedCode"})
                       .releases({scrolls(), texts()}));
    rows.push_back(Row("PromoReservationsListState").list("rows").flag("busy"));
    rows.push_back(Row("LoyaltyScreenState").list("rows1").list("rows2").integer("selectedTab").flag("loading"));
    rows.push_back(Row("RepairCancelDialogState").text("reason").releases({T("reason")}));
    rows.push_back(Row("AmountEntryDialogState")
                       .late({"amountController", "paymentMethod"})
                       .releases({detach("amountController")}));
    rows.push_back(Row("TextEntryDialogState").text("text1").releases({T("text1")}));
    for (const char* name : {"ServicePickerState", "PartPickerState"}) {
        rows.push_back(Row(name)
                           .text("search")
                           .word("category", "")
                           .flags(0, 2)
                           .late({"catalogue", "chosenQuantities"})
                           .releases({T("search")}));
    }
    rows.push_back(Row("RepairEditorScrollState").scrollControllers(1).releases({scrolls()}));
    rows.push_back(Row("PartTransferDialogState")
                       .word("message", "")
                       .late({"stockItem", "textControllers"})
                       .releases({detach("textControllers")}));
    rows.push_back(Row("StockMovementHistoryState")
                       .text("search")
                       .textsEmpty(2)
                       .late({"periodFrom", "periodTo"})
                       .releases({T("search")}));
    rows.push_back(Row("StockImportPreviewState").late({"previewLines"}).releases({detach("previewLines")}));
    rows.push_back(Row("BikePickerState").word("searchText", "").flags(0, 1).late({"selectedBike"}));
    rows.push_back(Row("InventoryMultiPickerState")
                       .text("search")
                       .word("category", "")
                       .word("statusFilter", "free")
                       .flags(0, 1)
                       .late({"chosenUnits"})
                       .releases({T("search")}));
    rows.push_back(Row("InventoryUnitRentalHistoryState"));
    rows.push_back(Row("RestoreBikeCardDialogState").text("text1").releases({T("text1")}));
    rows.push_back(Row("InventoryCategoriesScreenState").integer("index").list("rows"));
    rows.push_back(Row("CategoryTariffFormState")
                       .text("categoryName")
                       .text("tariffName", "Основной тариф")
                       .text("text3", "60")
                       .text("text4")
                       .text("text5")
                       .text("text6", "30")
                       .text("text7")
                       .text("text8")
                       .word("message", "")
                       .lateCount(1)
                       .releases({texts()}));
    rows.push_back(
        Row("TariffSchemeEditorState").word("message", "").lateCount(11).releases({detach("textControllers")}));
    rows.push_back(Row("TariffEditorDialogState")
                       .text("newCategoryName")
                       .lateCount(13)
                       .releases({T("newCategoryName"), detach("textControllers")}));
    rows.push_back(Row("PriceEntryDialogState").late({"controller1", "controller2"}).releases({detach("controllers")}));
    rows.push_back(Row("CategoryRentalDetailsState")
                       .word("error", "")
                       .late({"tariffRows", "priceVariants", "includedQuantity", "editedList", "saveInFlight"})
                       .releases({detach("includedQuantity")}));
    rows.push_back(Row("SpecialPriceVariantEditorState")
                       .word("error", "")
                       .late({"nameController", "rows", "selectedUnits"})
                       .releases({detach("nameController")}));
    rows.push_back(Row("RentalDocumentRulesScreenState")
                       .text("text1")
                       .counters(2)
                       .flags(0, 3)
                       .word("message", "")
                       .list("list")
                       .list("rows1")
                       .list("rows2")
                       .releases({T("text1")}));
    rows.push_back(Row("ContractProfileEditorState")
                       .word("message", "")
                       .late({"nameController", "templateController", "parameterRows", "field"})
                       .releases({detach("nameController"), detach("templateController"), detach("parameterRows")}));
    rows.push_back(
        Row("CategoryDocumentRuleDialogState").word("message", "").lateCount(7).releases({detach("parameterRows")}));
    rows.push_back(Row("ContractProfileListState").integer("value"));
    rows.push_back(Row("RentalContractStatusState")
                       .flag("loading", true)
                       .flags(0, 2)
                       .late({"pollTimer"})
                       .releases({timer("poll")}));
    rows.push_back(Row("DepositReturnDialogState")
                       .text("search")
                       .focusNode("nurv3-search")
                       .word("query", "")
                       .releases({T("search"), focus("nurv3-search")}));
    rows.push_back(Row("DepositPayoutStepState")
                       .text("text1")
                       .flags(0, 5)
                       .map("rowResults")
                       .set("selectedKeys")
                       .late({"rental"})
                       .releases({detach("viewNotifier"), T("text1")}));
    rows.push_back(Row("ShiftColleaguesDialogState").set("selectedEmployeeIds"));
    rows.push_back(Row("MultiDateScheduleEditorState")
                       .map("shiftsByDay")
                       .set("selectedDates")
                       .map("daySets")
                       .flag("loading")
                       .flag("saving")
                       .word("loadError", "")
                       .word("resultMessage", "")
                       .integer("requestGeneration")
                       .late({"month", "employee"}));
    rows.push_back(Row("ScheduleMonthGridState")
                       .flags(0, 2)
                       .textsEmpty(1)
                       .word("loadError", "")
                       .integer("requestGeneration")
                       .late({"month"})
                       .releases({generation("requestGeneration")}));
    rows.push_back(Row("PayrollScreenState")
                       .text("text1")
                       .flags(1, 2)
                       .textsEmpty(4)
                       .counters(1)
                       .list("list1")
                       .list("list2")
                       .list("list3")
                       .set("set1")
                       .map("integerMaps")
                       .map("flagsByKey")
                       .lateCount(1)
                       .releases({T("text1")}));
    rows.push_back(Row("TerminalPaymentDialogState")
                       .flags(1, 6)
                       .counters(2)
                       .late({"operation"})
                       .releases({detach("closed"), timer("poll")}));
    rows.push_back(Row("ReportsScreenState")
                       .word("selectedSection", "")
                       .late({"periodFrom", "periodTo"})
                       .releases({detach("periodFrom"), detach("periodTo")}));
    rows.push_back(Row("ReportsSectionState"));
    rows.push_back(Row("WorkDeskPanelState").set("itemKeys").releases({timer("refresh")}));
    rows.push_back(Row("DialogControllerScopeState").releases({detach("handedControllers")}));
    return rows;
}

std::vector<ScreenStateRow> settingsAndDevices() {
    std::vector<ScreenStateRow> rows;
    rows.push_back(Row("AppearanceSettingsState")
                       .text("newCategoryName")
                       .computedText("referralSources", ComputedSeed::defaultReferralSources)
                       .text("settingsSearch")
                       .word("selectedSection", "interface")
                       .word("interfaceScaleLabel", "100%")
                       .map("map")
                       .value("placeholder", QVariant())
                       .flags(0, 3)
                       .releases({texts()}));
    rows.push_back(Row("SystemStatusPanelState").flag("loading").flag("failed"));
    for (const char* name : {"SettingsActionTileState", "CsvExportTileState"}) rows.push_back(Row(name).flag("busy"));
    rows.push_back(Row("CategoryListEditorState")
                       .text("categoryName")
                       .list("categories")
                       .flag("busy")
                       .word("error", "")
                       .releases({T("categoryName")}));
    rows.push_back(Row("BusinessCatalogueScreenState")
                       .text("search")
                       .map("recordNameControllers")
                       .flag("loading", true)
                       .flags(0, 2)
                       .releases({T("search"), detach("recordNameControllers")}));
    rows.push_back(Row("BusinessCatalogueTabsState").late({"selectedCatalogue"}));
    rows.push_back(Row("CatalogueSectionPageState").late({"load"}));
    for (const char* name : {"SubcategoryNameDialogState", "CatalogueRecordNameDialogState"}) {
        rows.push_back(Row(name).text("text1").releases({T("text1")}));
    }
    rows.push_back(Row("SettingsProfileEditorState")
                       .text("text1")
                       .word("editedDocumentProfile", "common")
                       .word("loadedDocumentProfile", "common")
                       .word("profile", "common")
                       .integer("validityDays", 90)
                       .list("list")
                       .flags(0, 4)
                       .word("statusText", "Подключаемся к серверу настроек…")
                       .releases({detach("leaveGuard"), T("text1")}));
    rows.push_back(
        Row("PointHoursEditorState").word("message", "").lateCount(10).releases({detach("hourControllers")}));
    rows.push_back(Row("PointNameDialogState").late({"nameController"}).releases({detach("nameController")}));
    rows.push_back(
        Row("PasswordChangeDialogState").text("current").text("new").text("repeat").flag("busy").releases({texts()}));
    rows.push_back(Row("KnowledgeBaseState").text("search").releases({T("search")}));
    rows.push_back(Row("PassportChangeNoticesPanelState").set("acknowledgedNoticeIds").late({"notices"}));
    rows.push_back(Row("ClientPilotReadPanelState").releases({detach("readController")}));
    rows.push_back(Row("KassaConnectionsSettingsState").map("enteredValues").set("keysInProgress").lateCount(1));
    rows.push_back(Row("KassaRegistersPanelState").late({"load"}));
    rows.push_back(Row("CashierIdentityFormState")
                       .late({"nameController", "innController"})
                       .releases({detach("nameController"), detach("innController")}));
    rows.push_back(Row("ReceiptLineEditorState")
                       .late({"lineController", "setting1", "setting2", "setting3"})
                       .releases({detach("lineController")}));
    rows.push_back(Row("KassaOrganizationFormState")
                       .flag("saving")
                       .late({"fieldControllers"})
                       .releases({detach("fieldControllers")}));
    return rows;
}

std::vector<ScreenStateRow> controlCentreAndPartners() {
    std::vector<ScreenStateRow> rows;
    rows.push_back(
        Row("ControlCentreScreenState").list("sections").flags(0, 1).counters(1).word("selectedSection", "overview"));
    rows.push_back(Row("DeviceSupportScreenState")
                       .set("deviceKeys1")
                       .set("deviceKeys2")
                       .set("deviceKeys3")
                       .list("workingComputers")
                       .list("allDevices")
                       .flag("showAllDevices")
                       .flag("loading", true)
                       .flags(0, 1)
                       .releases({timer("refresh")}));
    rows.push_back(
        Row("RemoteSessionHistoryState").list("sessions").list("auditRows").flag("loading", true).flags(0, 2));
    rows.push_back(Row("LinkedOperationsState").list("rows").flag("loading").word("error", ""));
    rows.push_back(Row("DiagnosticsReportsState").list("reports").flag("loading", true).flags(0, 1));
    rows.push_back(Row("PointLoadsPanelState"));
    rows.push_back(Row("RemoteScreenViewerState")
                       .focusNode("remote-support-controller")
                       .word("windowMode", "normal")
                       .map("byInteger")
                       .flags(0, 4)
                       .late({"session"})
                       .releases({timer("timer1"), timer("timer2"), detach("keyboardHandler"),
                                  focus("remote-support-controller"), detach("controlSession"), detach("session")}));
    rows.push_back(
        Row("PartnerStatisticsState").word("period", "all").word("metric", "rentals").flags(0, 2).counters(1));
    rows.push_back(Row("PartnerFleetStatsState").list("rows").word("periodLabel", "Всё время").flags(0, 2).counters(2));
    rows.push_back(Row("PartnerHistoryState").list("items").flag("loading", true).flags(0, 1).late({"partner"}));
    rows.push_back(Row("PartnerPayoutHistoryState").flags(0, 1).late({"rows", "field"}));
    rows.push_back(Row("PartnerPayoutFormState")
                       .formKey()
                       .flags(0, 2)
                       .late({"amountController", "basisController", "field1", "field2"})
                       .releases({detach("amountController"), detach("basisController")}));
    rows.push_back(Row("PartnerRequisitesEditorState")
                       .formKey()
                       .map("fieldControllers")
                       .flags(1, 0)
                       .lateCount(2)
                       .releases({detach("fieldControllers")}));
    rows.push_back(Row("PartnerOwnPayoutsState").list("rows").flags(0, 1));
    rows.push_back(
        Row("PartnerPayoutRequestsState").text("reason").list("rows").flags(1, 1).lateCount(2).releases({T("reason")}));
    rows.push_back(Row("PartnerCabinetState")
                       .list("partners")
                       .list("rows1")
                       .list("rows2")
                       .flag("loading", true)
                       .flags(0, 8)
                       .counters(1)
                       .lateCount(1));
    rows.push_back(Row("PartnerRentalRowState").textsEmpty(1));
    rows.push_back(Row("NewPartnerFormState")
                       .formKey()
                       .flags(0, 1)
                       .late({"nameController", "shareController", "field"})
                       .releases({detach("nameController"), detach("shareController")}));
    rows.push_back(Row("PartnerAgreementsState").list("agreements").flags(1, 2).lateCount(2));
    rows.push_back(Row("PartnerAgreementEditorState")
                       .formKey()
                       .map("requisiteControllers")
                       .text("text1")
                       .textsEmpty(2)
                       .flags(1, 2)
                       .lateCount(2));
    rows.push_back(Row("BikeOwnerChangeState").list("partners").flag("loading", true).flags(0, 2).lateCount(2));
    return rows;
}

std::vector<ScreenStateRow> shellParts() {
    std::vector<ScreenStateRow> rows;
    rows.push_back(
        Row("SelectFieldState").flag("menuOpen").flag("menuOpensBelow", true).releases({detach("openMenuCloser")}));
    rows.push_back(Row("SelectMenuPanelState")
                       .flag("closing")
                       .flag("entranceStarted")
                       .flag("animationsDisabled")
                       .late({"animation", "curve1", "curve2"})
                       .releases({detach("animation"), detach("ticker")}));
    rows.push_back(Row("DebouncedTextFieldState").releases({detach("viewControllerListener"), timer("pending")}));
    rows.push_back(Row("GlobalSearchPaletteState")
                       .text("query")
                       .focusNode()
                       .word("queryText", "")
                       .flags(0, 1)
                       .integer("requestGeneration")
                       .list("results1")
                       .list("results2")
                       .releases({timer("searchDelay"), T("query"), focus("")}));
    rows.push_back(Row("GlobalSearchHostState"));
    for (const char* name :
         {"PointFilterChipState", "CategoryFilterChipState", "ActionsMenuButtonState", "AccountMenuButtonState"}) {
        rows.push_back(Row(name).flag("menuOpen"));
    }
    rows.push_back(
        Row("MandatoryUpdateDialogState").word("statusText", "Готовлю обязательное обновление...").flags(0, 1));
    rows.push_back(Row("StatusErrorFlashState").releases({timer("flash")}));
    for (const char* name : {"SendQueueIndicatorState", "AnimatedStatusIconState"}) {
        rows.push_back(Row(name).late({"animation"}).releases({detach("animation"), detach("ticker")}));
    }
    rows.push_back(Row("MenuLayoutEditorState").lateCount(2));
    rows.push_back(Row("LayoutChangeReasonDialogState")
                       .text("reason", "Настройка интерфейса Windows для сотрудников")
                       .releases({T("reason")}));
    rows.push_back(Row("GuidedTourOverlayState")
                       .set("set")
                       .value("positionOffset", QPointF(0, 0))
                       .counters(2)
                       .flags(0, 6)
                       .lateCount(1)
                       .releases({detach("tourListener"), timer("timer1"), timer("timer2"), detach("animation"),
                                  detach("ticker")}));
    rows.push_back(Row("ThemeBrightnessScopeState")
                       .late({"lastAppliedDark"})
                       .releases({detach("themeModeListener"), detach("lifecycleObserver")}));
    rows.push_back(Row("ClientPhotoHoverPreviewState")
                       .flag("shown")
                       .releases({detach("shown"), timer("delay"), detach("overlayEntry")}));
    for (const char* name : {"ClientPhotoMagnifierState", "ClientFacePreviewState"}) rows.push_back(Row(name));
    rows.push_back(Row("PhotoThumbnailStripState").map("retryCounts").integer("selectedIndex"));
    rows.push_back(Row("PhotoGalleryViewerState")
                       .map("pendingBytes")
                       .map("pendingFiles")
                       .list("photos")
                       .integer("index")
                       .flag("loading", true)
                       .flags(0, 1)
                       .word("error", ""));
    rows.push_back(
        Row("ShopProductDetailsState").integer("photoIndex").late({"photoPages"}).releases({detach("photoPages")}));
    rows.push_back(Row("ShopProductImageState").late({"imageLoad"}));
    for (const char* name : {"ShopPhotoStripState", "ShopImageCarouselState"}) {
        rows.push_back(Row(name).integer("currentImageIndex"));
    }
    return rows;
}

std::vector<ScreenStateRow> buildTable() {
    std::vector<ScreenStateRow> table;
    for (auto part : {listScreens(), businessForms(), settingsAndDevices(), controlCentreAndPartners(), shellParts()}) {
        for (auto& row : part) table.push_back(std::move(row));
    }
    return table;
}

}  // namespace

const std::vector<ScreenStateRow>& screenStateTable() {
    static const std::vector<ScreenStateRow> table = buildTable();
    return table;
}

const ScreenStateRow& screenStateRow(std::string_view name) {
    for (const ScreenStateRow& row : screenStateTable()) {
        if (row.name == name) return row;
    }
    throw ArgumentError("Unknown screen state: " + std::string(name));
}

std::string rentalExtensionBasisText(std::string_view paymentChoice) {
    if (paymentChoice == "cash") return "Клиент оплатил продление наличными";
    if (paymentChoice == "later") return "Продление согласовано с клиентом, оплата позже";
    return "Клиент оплатил продление переводом";
}

const std::string& defaultReferralSourcesText() {
    static const std::string text = "2ГИС\nЯндекс\nИнтернет\nВК\nСарафан\nПроходили мимо\nСвой вариант ответа";
    return text;
}

}  // namespace nurv
