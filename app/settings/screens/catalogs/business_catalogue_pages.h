#pragma once
// The control centre's page of each server catalogue the organisation may
// adjust: what its records permit (add, rename, hide, merge, nest, move),
// the labels of the visibility switch, its description, the text shown when
// the server lacks the catalogue, and the details lines of point profiles,
// rental categories, the receipt cashier, receipt lines and point registers.

#include "fiscal/screens/point_register_dialog.h"
#include "navigation/catalog/business_catalogue_page.h"
#include "navigation/catalog/catalog_editor_list.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

class Clock;

// The three sentences of the point profiles page.
std::string pointProfileHelpText(bool mayRenamePoints);
// "ежедневно 10:00–20:00", "пн–пт 10:00–20:00, сб–вс выходной", ... or
// "часы не заданы" when the property is not a map.
std::string weeklyHoursText(const Json& weekly);
std::string pointHoursSummary(const CatalogEntry& record);
std::string receiptCashierSummary(const CatalogEntry& record);
std::string receiptLineSummary(const CatalogEntry& record);
std::string pointRegisterSummary(const CatalogEntry& record);

// The details editors of the receipt cashier and of a receipt line: the
// register settings dialogs over the record's properties.
QCoro::Task<std::optional<Json>> openReceiptCashierDialog(QPointer<QWidget> context, CatalogEntry record);
QCoro::Task<std::optional<Json>> openReceiptLineDialog(QPointer<QWidget> context, CatalogEntry record);
// The point profile's details: the point hours and site editor over the
// record's properties (the new properties after «Готово»).
QCoro::Task<std::optional<Json>> openPointProfileDialog(QPointer<QWidget> context, CatalogEntry record,
                                                        const Clock* clock);
// The point register dialog over the registers the loader lists.
QCoro::Task<std::optional<Json>> openPointRegisterDialog(QPointer<QWidget> context, CatalogEntry record,
                                                         KassaDevicesLoader loadPointRegisterDevices);

struct BusinessCataloguePageInputs {
    CatalogRevisionOperations operations;
    // The shell's catalogue update; the referral sources page takes none.
    std::function<void(const CatalogDocument&)> workspaceApply;
    // The older page a kind falls back to (rental, expense, service and part
    // categories); none: the kind's text.
    std::function<QWidget*()> fallbackPage;
    // Point names may be changed here (next backend, super-administrator word).
    bool pointRename = false;
    // The details dialog of the kind; none: the kind's own (receipt cashier,
    // receipt lines) or no details button.
    CatalogDetailsEditor detailsEditor;
    // The registers of the connected providers, for the point registers'
    // dialog; empty: that page offers no details.
    KassaDevicesLoader loadPointRegisterDevices;
    Clock* clock = nullptr;
    // The failure's own text where the editor tells a sentence.
    FailureLogLine log;
};

// The editor's options of a kind ("status", "menu", "point_profile", ...);
// none for a kind without a page.
std::optional<CatalogEditorOptions> businessCatalogueEditorOptions(const std::string& kind,
                                                                   const BusinessCataloguePageInputs& inputs);
// The text shown when the server does not have the kind; none for kinds
// whose fallback is an older page or the editor's own report.
std::optional<std::string> businessCatalogueFallbackText(const std::string& kind);

// The page of a kind: the gate over the editor, or the editor itself for the
// referral sources; none for a kind without a page.
QWidget* buildBusinessCataloguePage(const std::string& kind, BusinessCataloguePageInputs inputs);

}  // namespace nurv
