/*
 * Turns repair records and the list's filter state into the labels, amounts, counters and order
 * the list works with, without changing a record. A state is opened first, since restoring the
 * user's stored preferences needs its initial status; quick filters and sort clicks then edit it
 * in place. shownRepairIndexes reads that state and returns positions in the repairs vector, so
 * its result is valid for that same vector, unchanged. Its sort takes its values from the same
 * label and amount functions that are offered to callers. Apart from the one summary kept by
 * repairRowsSummary, the functions hold no state of their own between calls.
 */
#include "repairs/screens/list/repairs_list_rules.h"

#include "cache/records/repair_order_open.h"
#include "core/base/text.h"
#include "core/search/search_query_matcher.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/screens/payment_status_label.h"
#include "repairs/operations/vocabulary/repair_states.h"
#include "shell/lists/list_filter_preferences.h"
#include "ui/fields/client_picker_field.h"
#include "ui/status_labels.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace nurv {

namespace {

std::string repairListToday(const Instant& now) { return formatDateDayMonthYear(now.toLocal()); }

// Newest or largest comes first on the first click for these keys. A key missing here starts
// ascending, so a new date or amount column has to be added to this list as well as to the sort in
// shownRepairIndexes.
bool repairSortStartsDescending(const std::string& key) {
    return key == "accepted" || key == "issued_at" || key == "service_total" || key == "parts_total" || key == "sum";
}

// The whole numbers above 0 among the comma-separated pieces.
template <typename Add>
void forEachPositiveRepairId(const std::string& text, Add add) {
    // A piece must be a number from end to end: "7, 12,x,0,5a" passes on 7 and 12. A number too
    // large for 64 bits gives a from_chars error and is dropped too. The loop also runs at start
    // == size, for the empty piece after a last comma or of an empty text, and then ends because
    // start moves past the size.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view piece = trimmedView(std::string_view(text).substr(start, end - start));
        std::int64_t value = 0;
        const auto [at, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (!piece.empty() && error == std::errc() && at == piece.data() + piece.size() && value > 0) add(value);
        start = end + 1;
    }
}

// A missing or unreadable time becomes 1970, so in the date sorts such repairs come before every
// later moment when ascending and after it when descending.
Instant repairTimeOrEpoch(const std::optional<std::string>& text, const Clock& clock) {
    if (!text) return Instant::fromMicrosSinceEpoch(0);
    return parseFlexibleDate(std::string_view(*text), clock).value_or(Instant::fromMicrosSinceEpoch(0));
}

int compareRepairNumbers(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The defaulted comparison goes through the members in the order they are declared, so year, month
// and day must stay in this order for a day to compare as a date.
struct RepairCalendarDay {
    int year = 0;
    int month = 0;
    int day = 0;
    auto operator<=>(const RepairCalendarDay&) const = default;
};

// The day is read in local time, so a moment late in the UTC evening may belong to the next day
// here. Both the bounds and the repairs go through this function, which keeps their days
// comparable.
RepairCalendarDay repairDayOf(const Instant& moment) {
    const CalendarFields f = moment.toLocal().fields();
    return {f.year, f.month, f.day};
}

// A moment three days or more before the first bound (after the last) has
// an earlier (later) local day in any zone, whose offsets differ by at most
// 26 hours: only the moments nearer the bounds have their day read.
constexpr std::int64_t kSurelyAnotherDayMicros = 3LL * 24 * 60 * 60 * 1000 * 1000;

// A time stamp that opens with its day ("2026-04-05T10:00:00Z") names a
// moment within a day before and two days after that day's UTC midnight
// (offsets and local zones stay under a day): one six days or more outside
// the bounds is past them by more than three days, so it is left out
// without its whole reading (most of the list's filtering).
constexpr std::int64_t kSurelyAnotherLeadingDayMicros = 2 * kSurelyAnotherDayMicros;

// The length is not checked here: the caller must know that from + count characters exist.
bool digitsAt(std::string_view text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Expects characters already accepted by digitsAt. "2026" builds up as 2, 20, 202, 2026; with at
// most four digits the int can't overflow.
int numberAt(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

// The UTC midnight of the day a time stamp opens with ("yyyy-mm-dd", then
// its end, 'T' or a blank); none for a text of another shape.
std::optional<std::int64_t> leadingDayMicros(std::string_view text) {
    // The length test has to stay first, because the tests after it read characters up to index 9
    // directly.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !digitsAt(text, 0, 4) || !digitsAt(text, 5, 2) ||
        !digitsAt(text, 8, 2))
        return std::nullopt;
    // Whatever follows the ten characters must be set apart from the day, so "2026-04-051" is
    // refused instead of being read as the 5th.
    if (text.size() > 10 && text[10] != 'T' && text[10] != ' ') return std::nullopt;
    CalendarFields day;
    day.year = numberAt(text, 0, 4);
    day.month = numberAt(text, 5, 2);
    day.day = numberAt(text, 8, 2);
    // Digits alone don't make a day. When the fields give no instant the result is none, and the
    // caller goes on to the full reading of the text.
    const std::optional<Instant> midnight = Instant::fromUtcFields(day);
    if (!midnight) return std::nullopt;
    return midnight->microsSinceEpoch();
}

}  // namespace

// The day is worked out once, so both default dates are the same even if midnight passes during
// the call: without kept dates the list opens on the repairs of today alone.
RepairsListScreenState openingRepairsListState(const Clock& clock, const std::string& initialStatus,
                                               const UiPreferenceStore& store) {
    RepairsListScreenState state;
    state.initialStatus = trimText(initialStatus);
    state.statusFilter = state.initialStatus;
    const std::string day = repairListToday(clock.now());
    state.dateFrom = store.readListFilterValue(list_filters::kRepairDateFrom).value_or(day);
    state.dateTo = store.readListFilterValue(list_filters::kRepairDateTo).value_or(day);
    return state;
}

// The dates are left as openingRepairsListState set them. The names are loaded before they are
// read one by one, and a preference without a value is left out of the map, so StoredListFilters
// decides what its absence means.
void restoreRepairListPreferences(RepairsListScreenState& state, UiPreferenceStore& store) {
    if (!store.boundUser()) return;
    const std::vector<std::string>& names = list_filters::repairNames();
    store.loadUserViewPreferences(names);
    std::map<std::string, std::string> values;
    for (const std::string& name : names)
        if (std::optional<std::string> value = store.readUserViewPreference(name)) values.emplace(name, *value);
    const list_filters::StoredListFilters stored(std::move(values));
    state.searchText = stored.text(list_filters::kRepairSearch);
    state.statusFilter = stored.statusFilter(list_filters::kRepairStatus, state.initialStatus);
    state.employeeFilter = stored.text(list_filters::kRepairEmployee);
    state.sortKey = stored.repairSortKey();
    state.ascending = stored.ascending(list_filters::kRepairSortAsc);
}

// The direction is written as the text "true" or "false", the form in which the restore gets it
// back. The two dates go through a separate call because they are list filter values, not view
// preferences.
void storeRepairListPreferences(const RepairsListScreenState& state, UiPreferenceStore& store) {
    if (!store.boundUser()) return;
    store.saveUserViewPreferences({{list_filters::kRepairSearch, state.searchText},
                                   {list_filters::kRepairStatus, state.statusFilter},
                                   {list_filters::kRepairEmployee, state.employeeFilter},
                                   {list_filters::kRepairSortKey, state.sortKey},
                                   {list_filters::kRepairSortAsc, state.ascending ? "true" : "false"}});
    store.persistListFilterValue(list_filters::kRepairDateFrom, state.dateFrom);
    store.persistListFilterValue(list_filters::kRepairDateTo, state.dateTo);
}

// Sort key, direction and initialStatus stay as they are. With empty dates shownRepairIndexes
// applies no date test at all, so repairs without a readable acceptance date appear as well.
void applyRepairQuickFilter(RepairsListScreenState& state, const std::string& status, bool withToday,
                            const Instant& now) {
    state.searchText.clear();
    state.employeeFilter.clear();
    state.statusFilter = status;
    const std::string dates = withToday ? repairListToday(now) : std::string();
    state.dateFrom = dates;
    state.dateTo = dates;
}

// From another key, a click on "sum" sorts descending and a second click ascending. Clicks on a
// set key go on flipping the direction; they don't lead back to the unsorted order.
void applyRepairSortClick(RepairsListScreenState& state, const std::string& key) {
    if (key == state.sortKey) {
        state.ascending = !state.ascending;
        return;
    }
    state.sortKey = key;
    state.ascending = !repairSortStartsDescending(key);
}

// The order of the tests decides where several apply. A ready status wins over the cancelled and
// open tests, and cancelled is tested before "not open" so that a cancelled order isn't labelled
// as issued.
std::string normalizeRepairStatus(const RepairRecord& repair) {
    const std::string s = toLowerText(trimText(repair.status));
    if (s == "ready" || s == "repair_ready") return "ready";
    if (isCancelledRepair(repair)) return "cancelled";
    if (!isRepairOrderOpen(repair)) return "issued";
    // Reached when the order still counts as open: a finishing word in the status is enough for
    // issued. Any other text, an empty one included, ends as in_progress.
    if (s == "issued" || s == "closed" || s == "completed" || s == "done") return "issued";
    return "in_progress";
}

// The label is looked up by the normalized status, so "ready" and "repair_ready" share one name.
// The fallback starts as the in-progress text and is replaced for the three other statuses.
std::string repairsListStatusLabel(const RepairRecord& repair) {
    const std::string status = normalizeRepairStatus(repair);
    std::string fallback = "в работе";
    if (status == "ready") fallback = "готов";
    if (status == "issued") fallback = "выдан";
    if (status == "cancelled") fallback = "отменён";
    return statusLabel("repair", status, fallback);
}

// Payment status is tested before the method, so a method already recorded on an unpaid repair is
// not shown as if it had been used. repairPaymentChipKey branches the same way, and the two must
// stay in step for text and chip to agree.
std::string repairPaymentLabel(const RepairRecord& repair) {
    if (!isPaidPaymentStatus(repair.payment_status)) return "Не оплачено";
    return paymentMethodName(repair.payment_type);
}

std::string repairPaymentChipKey(const RepairRecord& repair) {
    if (!isPaidPaymentStatus(repair.payment_status)) return "unpaid";
    return normalizePaymentMethodCode(repair.payment_type);
}

std::string repairServicesText(const RepairRecord& repair) {
    std::vector<std::string> parts;
    for (const std::string* text : {&repair.service_names, &repair.description}) {
        std::string trimmed = trimText(*text);
        if (!trimmed.empty()) parts.push_back(std::move(trimmed));
    }
    return joinTexts(parts, " · ");
}

// The prices are copied into the maps, so the result doesn't depend on the two vectors afterwards,
// and doesn't follow later price changes either.
RepairCataloguePrices repairCataloguePrices(const std::vector<ServiceRecord>& services,
                                            const std::vector<PartStockRecord>& parts) {
    RepairCataloguePrices prices;
    prices.services.reserve(services.size());
    prices.parts.reserve(parts.size());
    // The first record of an id counts, as the workspace's lookup finds it.
    for (const ServiceRecord& service : services) prices.services.emplace(service.id, service.price);
    for (const PartStockRecord& part : parts) prices.parts.emplace(part.id, part.selling_price);
    return prices;
}

// A repeated id counts each time: "5,5,8" with prices 100 for 5 and 50 for 8 gives 250. An id
// absent from the catalogue adds nothing.
Money repairCataloguePartsAmount(const RepairRecord& repair, const RepairCataloguePrices& prices) {
    Money sum;
    forEachPositiveRepairId(repair.parts_ids, [&](std::int64_t id) {
        const auto found = prices.parts.find(id);
        if (found != prices.parts.end()) sum += found->second;
    });
    return sum;
}

// The set merges both fields and drops repeats, unlike the parts sum: "3,4" in one and "4" in the
// other count 3 and 4 once each. Ids without a catalogue price add nothing.
Money repairCatalogueServicesAmount(const RepairRecord& repair, const RepairCataloguePrices& prices) {
    std::set<std::int64_t> ids;
    forEachPositiveRepairId(repair.services_ids, [&](std::int64_t id) { ids.insert(id); });
    forEachPositiveRepairId(repair.service_ids, [&](std::int64_t id) { ids.insert(id); });
    Money sum;
    for (const std::int64_t id : ids) {
        const auto found = prices.services.find(id);
        if (found != prices.services.end()) sum += found->second;
    }
    return sum;
}

// Stored amounts come before the catalogue, and the catalogue before the bare price. The split
// counts as explicit when the record says so or when either stored amount is positive.
Money repairServicesAmount(const RepairRecord& repair, const RepairCataloguePrices& prices) {
    const Money catalogueParts = repairCataloguePartsAmount(repair, prices);
    const Money labour = repair.labor_amount;
    const Money storedParts = repair.parts_amount;
    const Money price = repair.price;
    const bool explicitSplit = repair.amount_split_explicit || labour.isPositive() || storedParts.isPositive();
    if (explicitSplit) {
        if (labour.isPositive()) return labour;
        // Without a labour amount, services are what the price leaves after parts: price 5000 and
        // stored parts 2000 give 3000. Catalogue parts stand in when no parts amount is stored,
        // and the maximum keeps the result from going below zero when parts exceed the price.
        const Money parts = storedParts.isPositive() ? storedParts : catalogueParts;
        return std::max(Money(), price - parts);
    }
    const Money catalogueServices = repairCatalogueServicesAmount(repair, prices);
    // Priced parts but no priced service: the rest of the price is taken as work, so price 3000
    // with parts of 1200 gives 1800.
    if (catalogueServices.isZero() && catalogueParts.isPositive() && catalogueParts < price)
        return price - catalogueParts;
    // Priced services give their catalogue sum, whatever the repair's price is. The same line
    // returns zero when there are only parts and they reach or exceed the price.
    if (catalogueServices.isPositive() || catalogueParts.isPositive()) return catalogueServices;
    // With nothing found in the catalogue the whole price counts as services, and a negative price
    // as zero.
    return price.isPositive() ? price : Money();
}

// Uses the catalogue even when the record has a stored parts_amount, which repairServicesAmount
// does take into account. The two results therefore need not add up to the price.
Money repairPartsAmount(const RepairRecord& repair, const RepairCataloguePrices& prices) {
    return repairCataloguePartsAmount(repair, prices);
}

// The short form depends on the counts alone: a filter that lets every repair through still reads
// "всего". With 10 repairs, 4 open and 3 shown, the text is "3 из 10 · открыто 4".
std::string repairsListSubtitle(std::size_t all, std::size_t open, std::size_t shown) {
    const std::string tail = " · открыто " + std::to_string(open);
    if (shown == all) return "всего " + std::to_string(all) + tail;
    return std::to_string(shown) + " из " + std::to_string(all) + tail;
}

// The master's name takes precedence over the employee id, and a repair with neither offers no
// option. The keys made here are what employeeFilter is compared with in shownRepairIndexes, so
// both sides must keep the same trimming and lower case.
std::vector<RepairEmployeeOption> repairEmployeeOptions(const std::vector<RepairRecord>& repairs) {
    std::vector<RepairEmployeeOption> options;
    std::map<std::string, std::size_t> byKey;
    for (const RepairRecord& repair : repairs) {
        RepairEmployeeOption option;
        const std::string master = trimText(repair.admin_name);
        if (!master.empty()) {
            option = {toLowerText(master), master};
        } else if (repair.employee_id) {
            option = {std::to_string(*repair.employee_id), "Сотрудник #" + std::to_string(*repair.employee_id)};
        } else {
            continue;
        }
        // The map remembers each key's position in options. Those positions hold because the loop
        // appends and never reorders; the sort has to wait until it is over.
        const auto [at, added] = byKey.emplace(option.key, options.size());
        if (added)
            options.push_back(std::move(option));
        else
            options[at->second].label = option.label;
    }
    std::stable_sort(options.begin(), options.end(), [](const RepairEmployeeOption& a, const RepairEmployeeOption& b) {
        return compareUtf16(toLowerText(a.label), toLowerText(b.label)) < 0;
    });
    // Inserted after the sort so that it stays on top. Its empty key is the value that turns the
    // employee filter off.
    options.insert(options.begin(), RepairEmployeeOption{"", "Все сотрудники"});
    return options;
}

// "active" takes every open order, a ready one included if it counts as open, while "in_progress"
// goes by the normalized status and so leaves ready ones out. An empty or unknown filter value
// lets every repair pass.
bool repairPassesStatusFilter(const RepairRecord& repair, const std::string& status, const Instant& now) {
    if (status == "active") return isRepairOrderOpen(repair);
    if (status == "overdue") {
        if (!isRepairOrderOpen(repair) || !repair.created_at) return false;
        const std::optional<Instant> created = parseFlexibleDate(std::string_view(*repair.created_at));
        // The limit is strict: at exactly 72 hours the order is not yet overdue. An unreadable
        // acceptance time gives false, as a missing one does above.
        return created && now.microsSinceEpoch() - created->microsSinceEpoch() > kRepairOverdueMicros;
    }
    // A repair without a positive price has nothing to pay, so it is not listed as unpaid.
    if (status == "unpaid") return repair.price.isPositive() && !isPaidPaymentStatus(repair.payment_status);
    if (status == "in_progress") return normalizeRepairStatus(repair) == "in_progress";
    if (status == "repair_ready") return normalizeRepairStatus(repair) == "ready";
    if (status == "issued") return normalizeRepairStatus(repair) == "issued";
    if (status == "cancelled") return normalizeRepairStatus(repair) == "cancelled";
    return true;
}

bool hasOpenWarrantyRepair(const RepairRecord& repair, const std::vector<RepairRecord>& repairs) {
    const std::string id = trimText(repair.local_repair_id.value_or(std::string()));
    // Without this exit, a repair that has no id would match every warranty repair whose source id
    // is blank.
    if (id.empty()) return false;
    for (const RepairRecord& other : repairs) {
        if (!isWarrantyRepair(other) || trimText(other.warranty_source_repair_id.value_or(std::string())) != id)
            continue;
        if (isRepairOrderOpen(other) || !trimText(other.local_state).empty()) return true;
    }
    return false;
}

std::set<std::string> openWarrantySourceIds(const std::vector<RepairRecord>& repairs) {
    std::set<std::string> sources;
    for (const RepairRecord& other : repairs) {
        if (!isWarrantyRepair(other)) continue;
        // A non-blank local_state counts even when the order itself is no longer open. This test
        // must match the one in hasOpenWarrantyRepair.
        if (isRepairOrderOpen(other) || !trimText(other.local_state).empty())
            sources.insert(trimText(other.warranty_source_repair_id.value_or(std::string())));
    }
    return sources;
}

// The rows are not compared with those of the earlier call, so a caller has to pass a new stamp
// whenever they change. The kept pair is plain static state without a lock, so calls must not
// overlap. Replacing it doesn't disturb earlier callers, whose shared pointers keep their summary
// alive.
std::shared_ptr<const RepairRowsSummary> repairRowsSummary(const std::vector<RepairRecord>& repairs,
                                                           std::uint64_t stamp) {
    // One kept summary: a section shows one state of the workspace's rows.
    static std::uint64_t keptStamp = 0;
    static std::shared_ptr<const RepairRowsSummary> kept;
    if (stamp != 0 && stamp == keptStamp && kept) return kept;
    auto summary = std::make_shared<RepairRowsSummary>();
    for (const RepairRecord& repair : repairs) summary->open += isRepairOrderOpen(repair) ? 1 : 0;
    summary->employees = repairEmployeeOptions(repairs);
    summary->openWarrantySources = openWarrantySourceIds(repairs);
    // Rows without a stamp leave the kept summary in place, so a later call with its stamp still
    // finds it.
    if (stamp != 0) {
        keptStamp = stamp;
        kept = summary;
    }
    return summary;
}

// Walks all the repairs on each call to collect the ids; code that tests many rows should collect
// them once and use the other overload.
bool canStartWarrantyReturn(const RepairRecord& repair, const std::vector<RepairRecord>& repairs, bool nextBackend) {
    return canStartWarrantyReturn(repair, openWarrantySourceIds(repairs), nextBackend);
}

bool canStartWarrantyReturn(const RepairRecord& repair, const std::set<std::string>& openWarrantySources,
                            bool nextBackend) {
    if (!nextBackend || !trimText(repair.local_state).empty() || isWarrantyRepair(repair)) return false;
    if (openWarrantySources.contains(trimText(repair.local_repair_id.value_or(std::string())))) return false;
    std::string status = toLowerText(trimText(repair.status));
    // Separators are unified before the lookup, so "repair-ready" and "repair ready" are both
    // tested as "repair_ready".
    std::replace(status.begin(), status.end(), '-', '_');
    std::replace(status.begin(), status.end(), ' ', '_');
    if (!isFinishedRepairStatus(status)) return false;
    // The paid amount must equal the price exactly: for 3000, both 2999 and 3001 are refused, and
    // a zero price is refused even with a "paid" status.
    return repair.price.isPositive() && toLowerText(trimText(repair.payment_status)) == "paid" &&
           repair.paid_amount == repair.price;
}

// Each repair has to pass status, employee, dates and search in turn; the first failed test drops
// it. Sorting then works on the indexes, so the records are neither copied nor moved.
std::vector<std::size_t> shownRepairIndexes(const std::vector<RepairRecord>& repairs,
                                            const RepairsListScreenState& state, const RepairCataloguePrices& prices,
                                            const Instant& now, const Clock& clock) {
    // An empty or unreadable date gives no bound on that side, so a half-typed date widens the
    // list rather than emptying it.
    const std::optional<Instant> from =
        state.dateFrom.empty() ? std::nullopt : parseFlexibleDate(std::string_view(state.dateFrom), clock);
    const std::optional<Instant> to =
        state.dateTo.empty() ? std::nullopt : parseFlexibleDate(std::string_view(state.dateTo), clock);
    const std::optional<RepairCalendarDay> fromDay = from ? std::optional(repairDayOf(*from)) : std::nullopt;
    const std::optional<RepairCalendarDay> toDay = to ? std::optional(repairDayOf(*to)) : std::nullopt;
    const bool searching = !isBlank(state.searchText);
    std::vector<std::size_t> shown;
    shown.reserve(repairs.size());
    for (std::size_t i = 0; i < repairs.size(); ++i) {
        const RepairRecord& repair = repairs[i];
        if (!repairPassesStatusFilter(repair, state.statusFilter, now)) continue;
        if (!state.employeeFilter.empty()) {
            // A repair matches by its lower-case master name or by its employee id, so choosing an
            // id also finds repairs that carry a name along with that id.
            const bool byName = toLowerText(trimText(repair.admin_name)) == state.employeeFilter;
            const std::string id = repair.employee_id ? std::to_string(*repair.employee_id) : std::string();
            if (!byName && id != state.employeeFilter) continue;
        }
        if (fromDay || toDay) {
            // The cheap test on the leading day comes first. With the lower bound at midnight UTC
            // on 10 April, "2026-04-03T10:00:00Z" is dropped here, being before 4 April;
            // "2026-04-05T10:00:00Z" goes on to the full reading and falls to the three-day test
            // below. A text of another shape skips this test and is read in full.
            if (const std::optional<std::int64_t> leading =
                    repair.created_at ? leadingDayMicros(*repair.created_at) : std::nullopt;
                leading && ((from && *leading < from->microsSinceEpoch() - kSurelyAnotherLeadingDayMicros) ||
                            (to && *leading > to->microsSinceEpoch() + kSurelyAnotherLeadingDayMicros)))
                continue;
            const std::optional<Instant> created =
                repair.created_at ? parseFlexibleDate(std::string_view(*repair.created_at), clock) : std::nullopt;
            // Once either bound is set, a repair without a readable acceptance date is left out.
            if (!created) continue;
            const std::int64_t at = created->microsSinceEpoch();
            if ((from && at < from->microsSinceEpoch() - kSurelyAnotherDayMicros) ||
                (to && at > to->microsSinceEpoch() + kSurelyAnotherDayMicros))
                continue;
            const RepairCalendarDay day = repairDayOf(*created);
            // Both bounds are inclusive and whole days are compared, so the same date in both
            // fields shows everything accepted on that local day.
            if ((fromDay && day < *fromDay) || (toDay && *toDay < day)) continue;
        }
        if (searching &&
            !matchesSearchQuery(
                state.searchText,
                {repair.client_name, repair.client_phone, repair.bike_name, repair.description, repair.service_names,
                 repair.point_name, repair.admin_name, repair.status, repair.payment_type, repair.payment_status}))
            continue;
        shown.push_back(i);
    }
    if (state.sortKey.empty()) return shown;
    // Each shown repair's sort value is made once, not on every comparison.
    const std::string& key = state.sortKey;
    struct SortValue {
        double number = 0;
        std::string text;
    };
    // These keys must match the text branches below. An unknown key is not textual and leaves all
    // numbers at 0, so the repairs end up in order of id.
    const bool textual = key == "client" || key == "bike" || key == "employee" || key == "point" || key == "services" ||
                         key == "payment" || key == "payment_status" || key == "status";
    // Sized for all repairs and addressed by repair index, not by position in shown: the sort
    // moves the entries of shown, while a repair's index still leads to its own value.
    std::vector<SortValue> values(repairs.size());
    for (const std::size_t i : shown) {
        const RepairRecord& r = repairs[i];
        SortValue& v = values[i];
        if (textual) {
            std::string text;
            if (key == "client") text = r.client_name;
            if (key == "bike") text = r.bike_name;
            if (key == "employee") text = r.admin_name;
            if (key == "point") text = r.point_name;
            if (key == "services") text = repairServicesText(r);
            if (key == "payment") text = repairPaymentLabel(r);
            if (key == "payment_status") text = paymentStatusLabel(r.payment_status);
            if (key == "status") text = repairsListStatusLabel(r);
            v.text = toLowerText(trimText(text));
        } else if (key == "accepted" || key == "due") {
            // A double holds whole microseconds exactly up to 2^53, about 285 years from 1970, so
            // present-day times lose nothing in the conversion.
            v.number = static_cast<double>(repairTimeOrEpoch(r.created_at, clock).microsSinceEpoch());
        } else if (key == "issued_at") {
            v.number = static_cast<double>(repairTimeOrEpoch(r.closed_at, clock).microsSinceEpoch());
        } else if (key == "service_total") {
            v.number = repairServicesAmount(r, prices).roubles();
        } else if (key == "parts_total") {
            v.number = repairPartsAmount(r, prices).roubles();
        } else if (key == "sum") {
            v.number = r.price.roubles();
        }
    }
    const bool ascending = state.ascending;
    std::stable_sort(shown.begin(), shown.end(), [&](std::size_t x, std::size_t y) {
        int c = textual ? compareUtf16(values[x].text, values[y].text)
                        : compareRepairNumbers(values[x].number, values[y].number);
        // Reduced to -1, 0 or 1 first, so that turning the sign for a descending sort can't
        // overflow whatever the comparison returned.
        c = c < 0 ? -1 : (c > 0 ? 1 : 0);
        if (!ascending) c = -c;
        if (c != 0) return c < 0;
        // Reached on equal values, after the direction was applied, so ties run by ascending id in
        // a descending sort too.
        return repairs[x].id < repairs[y].id;
    });
    return shown;
}

}  // namespace nurv
