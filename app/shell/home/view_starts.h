#pragma once
// The first steps of a few screens: the scale label and referral sources of
// the appearance settings, the payroll month, the load of the points' load
// view, the point name field, the rows of the supplier receipt import
// preview and the home dashboard's section openings.

#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/net/http_types.h"
#include "navigation/next_frame/navigation_groups.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kOwnReferralOption = "Свой вариант ответа";
const std::vector<std::string>& defaultReferralSourceOptions();
// Trimmed, blanks and repeats dropped (first kept); the defaults when
// nothing is left; the own-answer option appended when missing.
std::vector<std::string> referralSourceOptions(const std::vector<std::string>& texts);
// The settings text split at runs of line breaks, then the same rule.
std::vector<std::string> referralSourceOptionsFromText(const std::string& text);

// Local midnight of the first day of the date's month.
Instant firstDayOfMonth(const Instant& date);

// The scale label to show once "app.scale" is loaded: the stored label when
// it is one of the five, else the label nearest to the current factor when
// that differs from the one shown; none to keep the shown one.
std::optional<std::string> appearanceScaleLabelToShow(const std::optional<std::string>& stored,
                                                      const std::string& shown, double currentFactor);

struct PayrollOpening {
    Instant month;
    std::string monthText;     // DD.MM.YYYY
    bool loadAfterFirstFrame;  // only with a server payroll source
};
PayrollOpening payrollOpening(const Instant& now, bool hasServerSource);

// What the points' load view ("points-loads:" and a number) shows: the
// cached rentals, inventory and repairs.
struct OperationalSnapshot {
    std::vector<RentalRecord> rentals;
    std::vector<InventoryItemRecord> inventory;
    std::vector<RepairRecord> repairs;
};
using OperationalSnapshotLoad = std::function<QCoro::Task<OperationalSnapshot>()>;

// Loads the snapshot when the view opens and keeps it, with a redraw, only
// while the view is still shown; until then, and after a failed load, the
// view has none and shows its empty form.
class OperationalSnapshotView {
public:
    OperationalSnapshotView(OperationalSnapshotLoad load, std::function<void()> redraw);
    ~OperationalSnapshotView();
    OperationalSnapshotView(const OperationalSnapshotView&) = delete;
    OperationalSnapshotView& operator=(const OperationalSnapshotView&) = delete;

    void open();
    // No longer shown: a load still running is dropped when it ends.
    void close();
    const std::optional<OperationalSnapshot>& snapshot() const;

private:
    struct Shared;
    static QCoro::Task<void> runLoad(std::shared_ptr<Shared> shared, OperationalSnapshotLoad load);

    OperationalSnapshotLoad load_;
    std::shared_ptr<Shared> shared_;
};

// The point name dialog's field starts with the point's current name.
struct PointNameDialogStart {
    std::string name;
};
PointNameDialogStart pointNameDialogStart(const std::string& currentName);

// A line of a supplier receipt import as the preview gets it.
struct ReceiptImportLine {
    std::string lineId;
    std::string productCode;
    std::string name;
    std::string category;
    double quantity = 0;
    double unitPrice = 0;
    std::string action;
    double quantityBefore = 0;
    std::vector<std::string> errors;
    std::vector<std::string> blockingErrors;
    bool mayInclude = false;
};
// The editable row of a preview line: the start texts of its fields.
struct ReceiptImportPreviewRow {
    ReceiptImportLine line;
    std::string name;
    std::string category;   // "Без категории" for a blank one
    std::string quantity;   // an integer
    std::string unitPrice;  // two decimals
    bool mayInclude = false;
};
std::vector<ReceiptImportPreviewRow> receiptImportPreviewRows(const std::vector<ReceiptImportLine>& lines);

// The home dashboard's section openings: a group opens the section last
// opened in it while the group still holds it, else its first section; a
// key is handed to the shell's opening by key.
struct HomeSectionOpeners {
    std::function<void(const NavGroupEntry&)> openSectionGroup;
    std::function<void(const std::string&)> openSectionByKey;
};
// `remembered` is read at each opening and must outlive the openers.
HomeSectionOpeners homeSectionOpeners(const std::map<std::string, std::string>* remembered,
                                      std::function<void(const std::string& key)> openByKey);

}  // namespace nurv
