/*
 * Prepares the starting data of several screens, mostly as plain functions from stored or cached
 * values to display texts. Referral texts are split into lines and then pass through one shared
 * cleaning rule, and the payroll opening builds on the month start computed here. The snapshot
 * view is the only part with changing state: its coroutine and the view share one block, which
 * lets a load finish harmlessly after the view has gone. The section openers likewise share one
 * callback, and they look up the remembered sections when they are called.
 */
#include "shell/home/view_starts.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/ui_preference_store.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace nurv {

const std::vector<std::string>& defaultReferralSourceOptions() {
    static const std::vector<std::string> options = {"2ГИС",    "Яндекс",         "Интернет",        "ВК",
                                                     "Сарафан", "Проходили мимо", kOwnReferralOption};
    return options;
}

std::vector<std::string> referralSourceOptions(const std::vector<std::string>& texts) {
    std::vector<std::string> options;
    std::set<std::string> seen;
    for (const std::string& text : texts) {
        std::string t = trimText(text);
        // The set decides on the trimmed text while the vector keeps first-seen order: " ВК ",
        // "ВК" and "" leave a single "ВК", to which the own-answer option is then added.
        if (!t.empty() && seen.insert(t).second) options.push_back(std::move(t));
    }
    if (options.empty()) options = defaultReferralSourceOptions();
    if (std::find(options.begin(), options.end(), kOwnReferralOption) == options.end()) {
        options.emplace_back(kOwnReferralOption);
    }
    return options;
}

std::vector<std::string> referralSourceOptionsFromText(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The text after the last break has no terminator, so it is pushed here. A "\r\n" pair yields
    // an extra empty line, which the cleaning step drops.
    lines.push_back(current);
    return referralSourceOptions(lines);
}

Instant firstDayOfMonth(const Instant& date) {
    CalendarFields f = date.toLocal().fields();
    f.day = 1;
    f.hour = f.minute = f.second = f.microsecond = 0;
    // The conversion can yield nothing, in which case the date itself is returned with its day and
    // time unchanged.
    return Instant::fromLocalFields(f).value_or(date.toLocal());
}

std::optional<std::string> appearanceScaleLabelToShow(const std::optional<std::string>& stored,
                                                      const std::string& shown, double currentFactor) {
    const auto isLabel = [](const std::string& text) {
        return std::find(kUiScaleLabels.begin(), kUiScaleLabels.end(), text) != kUiScaleLabels.end();
    };
    if (stored && isLabel(*stored)) return *stored;
    const std::string nearest = nearestUiScaleLabel(currentFactor);
    // A nearest label equal to the shown one gives none, so the caller has nothing to update.
    if (isLabel(nearest) && nearest != shown) return nearest;
    return std::nullopt;
}

PayrollOpening payrollOpening(const Instant& now, bool hasServerSource) {
    const Instant month = firstDayOfMonth(now);
    return {month, formatDateDayMonthYear(month), hasServerSource};
}

// Outlives the view while a load runs.
struct OperationalSnapshotView::Shared {
    bool shown = false;
    std::optional<OperationalSnapshot> snapshot;
    std::function<void()> redraw;
};

OperationalSnapshotView::OperationalSnapshotView(OperationalSnapshotLoad load, std::function<void()> redraw)
    : load_(std::move(load)), shared_(std::make_shared<Shared>()) {
    shared_->redraw = std::move(redraw);
}

OperationalSnapshotView::~OperationalSnapshotView() { close(); }

void OperationalSnapshotView::open() {
    shared_->shown = true;
    // The coroutine gets its own copies of the shared block and the loader, so it does not touch
    // this object after a suspension. Discarding the task does not cancel the load.
    if (load_) static_cast<void>(runLoad(shared_, load_));
}

void OperationalSnapshotView::close() {
    shared_->shown = false;
    // Dropping the callback also releases whatever it captured, even while a running load still
    // holds the shared block.
    shared_->redraw = nullptr;
}

const std::optional<OperationalSnapshot>& OperationalSnapshotView::snapshot() const { return shared_->snapshot; }

QCoro::Task<void> OperationalSnapshotView::runLoad(std::shared_ptr<Shared> shared, OperationalSnapshotLoad load) {
    std::optional<OperationalSnapshot> loaded;
    try {
        loaded = co_await load();
    } catch (const std::exception&) {
        // A failed load leaves the empty form; the view reports nothing.
        co_return;
    }
    // This has to be tested after the await, because close() can run while the load is suspended.
    if (!shared->shown) co_return;
    shared->snapshot = std::move(loaded);
    if (shared->redraw) shared->redraw();
}

namespace {

// Rounds to the nearest integer with halves away from zero, so 2.5 becomes "3".
std::string integerText(double value) { return std::to_string(std::llround(value)); }

std::string twoDecimals(double value) { return fixedPointText(value, 2); }

}  // namespace

PointNameDialogStart pointNameDialogStart(const std::string& currentName) { return {currentName}; }

std::vector<ReceiptImportPreviewRow> receiptImportPreviewRows(const std::vector<ReceiptImportLine>& lines) {
    std::vector<ReceiptImportPreviewRow> rows;
    rows.reserve(lines.size());
    for (const ReceiptImportLine& line : lines) {
        const bool noCategory = trimText(line.category).empty();
        rows.push_back({line, line.name, noCategory ? std::string("Без категории") : line.category,
                        integerText(line.quantity), twoDecimals(line.unitPrice), line.mayInclude});
    }
    return rows;
}

HomeSectionOpeners homeSectionOpeners(const std::map<std::string, std::string>* remembered,
                                      std::function<void(const std::string& key)> openByKey) {
    auto open = std::make_shared<std::function<void(const std::string&)>>(std::move(openByKey));
    HomeSectionOpeners openers;
    openers.openSectionGroup = [remembered, open](const NavGroupEntry& group) {
        // A static empty map gives both branches of the conditional the same type and lifetime, so
        // the remembered map is read by reference and not copied.
        static const std::map<std::string, std::string> none;
        const std::string key = rememberedSectionOfGroup(group, remembered ? *remembered : none);
        if (!key.empty() && *open) (*open)(key);
    };
    openers.openSectionByKey = [open](const std::string& key) {
        if (*open) (*open)(key);
    };
    return openers;
}

}  // namespace nurv
