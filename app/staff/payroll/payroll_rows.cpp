/*
 * Computes one payroll row per employee from the device's repairs, incomes, shifts and expenses,
 * and sums the rows into totals. computePayrollRows filters the lists by month, indexes them by
 * owner and builds each row from the records its employee owns; with a server loader the server's
 * sums then replace the local ones. The computation cache is shared by these steps: it holds the
 * part catalogue's derived tables, the repair estimates and the last result. The catalogue tables
 * must be refreshed before a row is built, since the estimates and part-sale tests read them.
 */
#include "staff/payroll/payroll_rows.h"

#include "cache/records/projections/repair_projection.h"
#include "cache/records/record_predicates.h"
#include "cache/records/repair_duplicates.h"
#include "cache/records/repair_order_open.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/words/word_key.h"
#include "session/scope/point_scope.h"
#include "staff/employees/staff_shared.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace nurv {

namespace {

// The repair and parts percents stand in when the employee's own percent is 0 or less; the two
// bike percents apply to everybody.
constexpr double kDefaultRepairPercent = 50;
constexpr double kDefaultPartsPercent = 10;
constexpr double kUsedBikePercent = 10;
constexpr double kNewBikePercent = 5;

// A leading plus is removed by hand because from_chars refuses it. " +12 " gives 12; a blank text,
// "12a" and a number beyond 64 bits give none.
std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
    const std::string trimmed = trimText(text);
    std::string_view digits(trimmed);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Lower case, the Cyrillic "х" read as the Latin "x", runs of white space
// one blank, trimmed: the form in which repair texts and part names meet.
std::string normaliseRepairText(std::string_view text) {
    // Lowering comes first, so the capital "Х" is already the small letter when the loop looks for
    // it.
    std::string lower = toLowerText(text);
    std::string out;
    out.reserve(lower.size());
    for (std::size_t i = 0; i < lower.size(); ++i) {
        // The two bytes are the UTF-8 form of the small Cyrillic "х". 0xD1 only ever begins a
        // character, so the test can't match in the middle of another letter; both bytes are
        // consumed, one here and one by the loop.
        if (static_cast<unsigned char>(lower[i]) == 0xD1 && i + 1 < lower.size() &&
            static_cast<unsigned char>(lower[i + 1]) == 0x85) {
            out.push_back('x');
            ++i;
            continue;
        }
        out.push_back(lower[i]);
    }
    return joinTexts(splitAtWhiteSpace(out), " ");
}

// White space is removed altogether, so "AB 12 c" and "ab12C" give the same key "ab12c".
std::string compactKey(std::string_view text) { return joinTexts(splitAtWhiteSpace(toLowerText(trimText(text))), ""); }

// The first `count` code points of the text.
std::string firstCodePoints(const std::string& text, std::size_t count) {
    // Advances by whole characters, so the cut never splits a Cyrillic letter into half of its two
    // bytes. A shorter text comes back whole.
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) pos += decodeUtf8At(text, pos).length;
    return text.substr(0, pos);
}

// An exact comparison: the callers trim and lower-case the status first.
bool statusIsOneOf(const std::string& status, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (status == word) return true;
    return false;
}

// A text that is missing or doesn't read as a date gives way to the next one. A repair created on
// 30 January and closed on 2 February therefore belongs to February.
std::optional<QDate> repairPayrollDay(const RepairRecord& repair, PayrollTextMemo& memo) {
    for (const std::optional<std::string>* text : {&repair.closed_at, &repair.updated_at, &repair.created_at})
        if (*text)
            if (const std::optional<QDate> day = memo.day(**text)) return day;
    return std::nullopt;
}

// The day of the first of date, started_at and completed_at that reads as a
// date (the calendar day of shiftEffectiveDate).
std::optional<QDate> shiftPayrollDay(const EmployeeShiftRecord& shift, PayrollTextMemo& memo) {
    // The stated date goes before the two moments, so a shift dated 31 January and completed on 1
    // February stays in January.
    if (std::optional<QDate> day = memo.day(shift.date)) return day;
    for (const std::optional<std::string>* text : {&shift.started_at, &shift.completed_at})
        if (*text)
            if (std::optional<QDate> day = memo.day(**text)) return day;
    return std::nullopt;
}

// Refuses by a list of cancelled and still open states, so an empty or unfamiliar status counts. A
// shift without a readable day is not refused here; countedShiftsOfOwn drops it itself.
bool countedShiftStatus(const EmployeeShiftRecord& shift, const std::optional<QDate>& day, const QDate& today) {
    if (!isWorkScheduleRecord(shift)) return false;
    if (day && isDayAfterToday(*day, today)) return false;
    const std::string status = toLowerText(trimText(shift.status));
    return !statusIsOneOf(
        status, {"cancelled", "canceled", "deleted", "отменен", "отменена", "active", "open", "открыт", "открыта"});
}

QDate localDayOfInstant(const Instant& moment) {
    const CalendarFields fields = moment.toLocal().fields();
    return QDate(fields.year, fields.month, fields.day);
}

// Which records of a list an employee owns: by the record's employee id, or
// by its normalised name equal to the employee's. A record may belong to
// two employees (one by id, one by name).
struct PayrollOwnerIndex {
    // Both maps hold places in the indexed list, in rising order as long as add is called with
    // rising indexes. ownedBy depends on that order.
    std::unordered_map<std::int64_t, std::vector<std::size_t>> byId;
    std::unordered_map<std::string, std::vector<std::size_t>> byName;

    void add(std::size_t index, std::optional<std::int64_t> id, const std::string& name) {
        if (id) byId[*id].push_back(index);
        if (name.empty()) return;
        std::string key = normaliseWordKey(name);
        // A name that normalises to nothing is left out, so nameless records are not gathered
        // under a common empty key.
        if (!key.empty()) byName[std::move(key)].push_back(index);
    }

    // In input order, each index once.
    std::vector<std::size_t> ownedBy(const EmployeeRecord& employee, const std::string& nameKey) const {
        // Static, so the references below stay valid when the employee has no entry in a map.
        static const std::vector<std::size_t> none;
        const auto idFound = byId.find(employee.id);
        const std::vector<std::size_t>& ids = idFound == byId.end() ? none : idFound->second;
        const std::vector<std::size_t>* names = &none;
        if (!nameKey.empty())
            if (const auto nameFound = byName.find(nameKey); nameFound != byName.end()) names = &nameFound->second;
        std::vector<std::size_t> merged;
        merged.reserve(ids.size() + names->size());
        // The union needs both inputs sorted and drops what they share: places {0, 2, 5} by id and
        // {2, 7} by name give {0, 2, 5, 7}. A record found by both id and name is thus paid once.
        std::set_union(ids.begin(), ids.end(), names->begin(), names->end(), std::back_inserter(merged));
        return merged;
    }
};

// The pointers lead into the list, which must outlive them and must not grow or move meanwhile.
template <typename T>
std::vector<const T*> pick(const std::vector<T>& list, const std::vector<std::size_t>& indexes) {
    std::vector<const T*> out;
    out.reserve(indexes.size());
    for (const std::size_t i : indexes) out.push_back(&list[i]);
    return out;
}

// The finished row needs its own copies, because it outlives the month's list that these pointers
// lead into.
template <typename T>
std::vector<T> copiesOf(const std::vector<const T*>& pointers) {
    std::vector<T> out;
    out.reserve(pointers.size());
    for (const T* p : pointers) out.push_back(*p);
    return out;
}

// Counts at most one shift a day, since pay is per counted row. byDay gives the day's place in
// kept: of two rows on 5 March with priorities 1 and 3 the second takes over the place, and at
// equal priority the first one stays.
std::vector<EmployeeShiftRecord> countedShiftsOfOwn(const std::vector<const EmployeeShiftRecord*>& own,
                                                    const PayrollMonthWindow& window, const QDate& today,
                                                    PayrollTextMemo& memo) {
    struct Kept {
        const EmployeeShiftRecord* shift;
        QDate day;
        int priority;
    };
    std::vector<Kept> kept;
    std::map<QDate, std::size_t> byDay;
    for (const EmployeeShiftRecord* shift : own) {
        const std::optional<QDate> day = shiftPayrollDay(*shift, memo);
        // The day is tested before it is read, and the month after the status, because the shifts
        // handed in cover all months.
        if (!countedShiftStatus(*shift, day, today) || !day || !window.containsDay(*day)) continue;
        const int priority = shiftRowPriority(*shift);
        const auto found = byDay.find(*day);
        if (found == byDay.end()) {
            byDay.emplace(*day, kept.size());
            kept.push_back({shift, *day, priority});
        } else if (priority > kept[found->second].priority) {
            kept[found->second] = {shift, *day, priority};
        }
    }
    // One row a day: the days order the rows as their moments do.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.day < b.day; });
    std::vector<EmployeeShiftRecord> out;
    out.reserve(kept.size());
    for (const Kept& k : kept) out.push_back(*k.shift);
    return out;
}

// Borrowed pointers to what one employee owns, good only while the source lists stand;
// rowFromOwnRecords copies what the row keeps.
struct OwnRecords {
    std::vector<const RepairRecord*> repairs;
    std::vector<const CashIncomeRecord*> incomes;
    std::vector<const EmployeeShiftRecord*> shifts;
    std::vector<const CashOperationRecord*> expenses;
};

// The repairs and incomes must already be limited to the month, as they are summed without a date
// test. Shifts and expenses may come from any month: the window is applied to them here.
PayrollEmployeeRow rowFromOwnRecords(const EmployeeRecord& employee, const OwnRecords& own,
                                     const PayrollMonthWindow& window, PayrollComputationCache& cache,
                                     const QDate& today, PayrollTextMemo& memo) {
    PayrollEmployeeRow row;
    row.employee = employee;
    row.window = window;
    row.shifts = countedShiftsOfOwn(own.shifts, window, today, memo);
    row.repairs = copiesOf(own.repairs);
    std::vector<CashIncomeRecord> used;
    std::vector<CashIncomeRecord> fresh;
    Money partSalesSum;
    for (const CashIncomeRecord* income : own.incomes) {
        const PayrollTextMemo::IncomeWords& words = memo.incomeWords(*income);
        if (words.usedBike) used.push_back(*income);
        if (words.newBike) fresh.push_back(*income);
        // A bike sale is never a part sale as well, or it would also earn the parts percent. The
        // catalogue search comes last, so it runs only when the cheaper word tests have left the
        // question open.
        const bool partSale =
            !words.usedBike && !words.newBike &&
            (words.partWords || incomeTextMatchesPartCatalogue(*income, words.text, cache.incomeMatching));
        if (partSale) {
            row.partSales.push_back(*income);
            partSalesSum += income->amount;
        }
    }
    Money usedSum;
    Money newSum;
    for (const CashIncomeRecord& income : used) usedSum += income.amount;
    for (const CashIncomeRecord& income : fresh) newSum += income.amount;
    row.bikeSales = std::move(used);
    row.bikeSales.insert(row.bikeSales.end(), fresh.begin(), fresh.end());
    // The split reads row.repairs, so the copies must be in place by now.
    const RepairAmountSplit split = splitRepairAmounts(row.repairs, cache);
    row.repairPercent = employee.repair_percent > 0 ? employee.repair_percent : kDefaultRepairPercent;
    row.partsPercent = employee.parts_percent > 0 ? employee.parts_percent : kDefaultPartsPercent;
    // The rows are one per day, so this is pay per day worked: 20 counted shifts at 1500 give
    // 30000.
    row.shiftsAmount = employee.salary_per_shift.times(static_cast<std::int64_t>(row.shifts.size()));
    row.repairServiceBasis = split.serviceBasis;
    row.repairBonus = split.serviceBasis.percentShare(row.repairPercent);
    // Parts fitted in repairs and parts sold over the counter share one percent: 1000 from repairs
    // and 500 from sales make a basis of 1500, and at 10 percent a bonus of 150.
    row.partsBasis = split.partsBasis + partSalesSum;
    row.partsBonus = row.partsBasis.percentShare(row.partsPercent);
    // Each kind is summed before its percent is taken: used bikes for 20000 and new ones for 30000
    // give 2000 + 1500 = 3500.
    row.bikeBonus = usedSum.percentShare(kUsedBikePercent) + newSum.percentShare(kNewBikePercent);
    row.advances = advancesOfOwnRows(own.expenses, window, memo);
    // The device's records give no penalties; applyServerCalculation fills them in when the
    // server's calculation is used.
    row.penalties = Money();
    row.paidOut = paidOutOfOwnRows(own.expenses, window, memo);
    row.pointsText = payrollPointsText(employee, row.shifts, row.repairs, row.partSales, row.bikeSales);
    return row;
}

QDate todayOf(const Clock& clock) { return localDayOfInstant(clock.now()); }

// A list that has not been loaded reads as an empty one. The static vector gives the returned
// reference something lasting to point at.
template <typename T>
const std::vector<T>& listOf(const PayrollList<T>& list) {
    static const std::vector<T> none;
    return list ? *list : none;
}

// The count written beside a part's name in a repair's text: 1 when none
// (or only zeros, or no ASCII digits) is written, and at most
// kMaxRepairLineEntries, as the repair editor counts a line: the text is the
// server's.
int repairTextPartCount(const QString& digits) {
    // Leading zeros are passed over, so "007" counts 7. An empty capture ends with nothing
    // significant as well and gives 1.
    qsizetype significant = 0;
    while (significant < digits.size() && digits[significant] == u'0') ++significant;
    if (significant == digits.size()) return 1;
    // More than nine significant digits go straight to the limit, so the conversion below has no
    // number too long to hold.
    if (digits.size() - significant > 9) return static_cast<int>(kMaxRepairLineEntries);
    bool read = false;
    const qlonglong count = digits.mid(significant).toLongLong(&read);
    return read ? static_cast<int>(std::min<qlonglong>(count, kMaxRepairLineEntries)) : 1;
}

}  // namespace

// Payment is required in every case. After that, an order that is no longer open counts whatever
// its status says, while one still open counts only when its status names finished work: paid but
// still in progress earns nothing yet.
bool isRepairCountedForPayroll(const RepairRecord& repair) {
    const std::string payment = toLowerText(trimText(repair.payment_status));
    if (!statusIsOneOf(payment, {"paid", "оплачен", "оплачено", "closed"})) return false;
    if (!isRepairOrderOpen(repair)) return true;
    const std::string status = toLowerText(trimText(repair.status));
    return statusIsOneOf(status, {"ready", "repair_ready", "done", "completed", "issued", "closed", "готов", "готово",
                                  "выдан", "закрыт", "закрыта"});
}

bool isPayrollCountedShift(const EmployeeShiftRecord& shift, const QDate& today, const Clock& clock) {
    PayrollTextMemo memo(clock);
    return countedShiftStatus(shift, shiftPayrollDay(shift, memo), today);
}

// Goes through the same countedShiftsOfOwn as the payroll rows, so a list made from this agrees
// with the number of shifts a row pays for.
std::vector<EmployeeShiftRecord> countedShiftsOfMonth(const EmployeeRecord& employee,
                                                      const std::vector<EmployeeShiftRecord>& shifts,
                                                      const PayrollMonthWindow& window, const Clock& clock) {
    std::vector<const EmployeeShiftRecord*> own;
    for (const EmployeeShiftRecord& shift : shifts)
        if (recordBelongsToEmployee(employee, shift.employee_id, shift.employee_name)) own.push_back(&shift);
    PayrollTextMemo memo(clock);
    return countedShiftsOfOwn(own, window, todayOf(clock), memo);
}

void refreshPartCatalogueCaches(PayrollComputationCache& cache, const PayrollList<PartStockRecord>& catalogue,
                                const void* repairs) {
    // A catalogue is recognised by its address, so a change must arrive as a new list; one edited
    // in place would go unnoticed. The second test covers the first call without a catalogue,
    // where both addresses are null but nothing has been built.
    if (cache.catalogueSeen != catalogue.get() || !cache.catalogueHeld) {
        // Holding the list keeps the part pointers below valid and prevents a later catalogue from
        // being given the same address.
        cache.catalogueHeld = catalogue ? catalogue : std::make_shared<const std::vector<PartStockRecord>>();
        cache.catalogueSeen = catalogue.get();
        cache.catalogueByNameLength.clear();
        cache.sellingPriceById.clear();
        std::vector<std::string> keys;
        for (const PartStockRecord& part : *cache.catalogueHeld) {
            cache.catalogueByNameLength.push_back(&part);
            cache.sellingPriceById[part.id] += part.selling_price;
            const std::string sku = compactKey(part.sku);
            // Short codes and names are left out because they would turn up in unrelated texts.
            // Names are cut to eight characters, so "Тормозные колодки" becomes "тормозны" and
            // also matches other endings and shorter wordings.
            if (codePointCount(sku) >= 3) keys.push_back(sku);
            const std::string name = compactKey(part.name);
            if (codePointCount(name) >= 4) keys.push_back(firstCodePoints(name, 8));
        }
        std::stable_sort(cache.catalogueByNameLength.begin(), cache.catalogueByNameLength.end(),
                         [](const PartStockRecord* a, const PartStockRecord* b) {
                             return utf16Length(a->name) > utf16Length(b->name);
                         });
        // unique removes only neighbouring repeats, so the sort must come first.
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        cache.incomeMatching.setPartKeys(std::move(keys));
        // The estimates were found by the old catalogue's names and codes and can't be carried
        // over.
        cache.repairEstimates.clear();
    }
    if (cache.repairsSeen != repairs) {
        // Only the address is kept, for comparison. Dropping the estimates with the old list keeps
        // the map from growing with each reload of the repairs.
        cache.repairsSeen = repairs;
        cache.repairEstimates.clear();
    }
}

// Takes the part ids listed on the repair, or, when none is readable, looks for catalogue names
// and codes in its texts. The result maps part id to quantity and stays empty when nothing is
// recognised.
std::map<std::int64_t, int> estimateRepairPartQuantities(const RepairRecord& repair, PayrollComputationCache& cache) {
    // The key holds each text the estimate reads, so an edited repair gets a new key and is
    // estimated afresh.
    std::string key = std::to_string(repair.id) + "|" + repair.local_repair_id.value_or("") + "|" + repair.parts_ids +
                      "|" + repair.service_names + "|" + repair.description;
    if (const auto found = cache.repairEstimates.find(key); found != cache.repairEstimates.end()) return found->second;
    std::map<std::int64_t, int> quantities;
    std::string_view rest(repair.parts_ids);
    while (true) {
        const std::size_t comma = rest.find(',');
        // Each mention counts one: "12,12,7" gives two of part 12 and one of part 7. Blank,
        // unreadable and non-positive entries are skipped, and the limit on a line's quantity
        // applies here too.
        if (const std::optional<std::int64_t> id = parseWholeNumber(rest.substr(0, comma)); id && *id > 0)
            quantities[*id] = std::min(quantities[*id] + 1, static_cast<int>(kMaxRepairLineEntries));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // The texts are searched only when the list gave nothing, since a part found in both would be
    // counted twice.
    if (quantities.empty()) {
        const std::string search = normaliseRepairText(repair.service_names + ", " + repair.description);
        if (!search.empty()) {
            const QString searchText = toQString(search);
            for (const PartStockRecord* part : cache.catalogueByNameLength) {
                if (part->id < 1) continue;
                // The name is tried before the code, and the first of them found in the text
                // settles the part.
                for (const std::string* field : {&part->name, &part->sku}) {
                    const std::string candidate = normaliseRepairText(*field);
                    // Candidates below three characters would be found inside ordinary words. The
                    // plain search also spares building two regular expressions for each part that
                    // isn't mentioned.
                    if (codePointCount(candidate) < 3 || search.find(candidate) == std::string::npos) continue;
                    // Names and codes may hold characters such as "(" or "+", which must be
                    // matched as they are written.
                    const QString literal = QRegularExpression::escape(toQString(candidate));
                    QString digits;
                    // The count after the name is preferred to one before it: "brake pad x2" and
                    // "2 x brake pad" both give 2, and a bare name leaves digits empty, which
                    // counts as 1. The Latin x is enough because the search text is normalised.
                    const QRegularExpression after(literal + QStringLiteral("\\s*[x*]\\s*(\\d+)"));
                    const QRegularExpression before(QStringLiteral("(\\d+)\\s*[x*]\\s*") + literal);
                    if (const QRegularExpressionMatch m = after.match(searchText); m.hasMatch())
                        digits = m.captured(1);
                    else if (const QRegularExpressionMatch b = before.match(searchText); b.hasMatch())
                        digits = b.captured(1);
                    quantities[part->id] = repairTextPartCount(digits);
                    break;
                }
            }
        }
    }
    cache.repairEstimates.emplace(std::move(key), quantities);
    return quantities;
}

// Divides each repair's price between work and parts so that the two sums always add up to the
// price.
RepairAmountSplit splitRepairAmounts(const std::vector<RepairRecord>& repairs, PayrollComputationCache& cache) {
    Money service;
    Money partsTotal;
    for (const RepairRecord& repair : repairs) {
        // A negative price counts as 0. This also keeps the clamp below valid, as its upper bound
        // may not lie under its lower one.
        const Money price = std::max(repair.price, Money());
        Money parts;
        if (repair.amount_split_explicit) {
            parts += repair.parts_amount;
        } else {
            // Used only when the repair carries no explicit split. Parts the catalogue doesn't
            // know add nothing, so their value stays in the work share.
            for (const auto& [id, quantity] : estimateRepairPartQuantities(repair, cache))
                if (const auto found = cache.sellingPriceById.find(id); found != cache.sellingPriceById.end())
                    parts += found->second.times(quantity);
        }
        // Parts can't exceed the price: at 3000, two parts of 800 leave 1400 for the work, while
        // parts worth 3500 are cut to 3000 and leave 0.
        const Money kept = std::clamp(parts, Money(), price);
        service += price - kept;
        partsTotal += kept;
    }
    return RepairAmountSplit{service, partsTotal};
}

std::string payrollPointsText(const EmployeeRecord& employee, const std::vector<EmployeeShiftRecord>& shifts,
                              const std::vector<RepairRecord>& repairs, const std::vector<CashIncomeRecord>& partSales,
                              const std::vector<CashIncomeRecord>& bikeSales) {
    std::vector<std::string> names;
    const auto collect = [&names](const std::string& raw) {
        const std::string name = trimText(raw);
        // "-" is the sign this function itself returns for no point, so it is not taken for a
        // name.
        if (name.empty() || name == "-") return;
        for (const std::string& known : names)
            if (sameNormalisedName(known, name)) return;
        names.push_back(name);
    };
    // The order decides which names are seen, as only two are written out: places of shifts come
    // first and the employee's own point last.
    for (const EmployeeShiftRecord& shift : shifts) collect(shift.point_name);
    for (const RepairRecord& repair : repairs) collect(repair.point_name);
    for (const CashIncomeRecord& sale : partSales) collect(sale.point_name);
    for (const CashIncomeRecord& sale : bikeSales) collect(sale.point_name);
    collect(employee.point_name);
    if (names.empty()) return "-";
    if (names.size() <= 2) return joinTexts(names, ", ");
    // Four different points read as "A, B +2".
    return names[0] + ", " + names[1] + " +" + std::to_string(names.size() - 2);
}

// Builds one row without the owner indexes, testing each record against the employee. The repairs
// and incomes must already be limited to the month, and the cache's catalogue tables are used as
// they stand, so refreshPartCatalogueCaches has to run before this.
PayrollEmployeeRow buildLocalPayrollRow(const EmployeeRecord& employee, const std::vector<RepairRecord>& monthRepairs,
                                        const std::vector<CashIncomeRecord>& monthIncomes,
                                        const std::vector<EmployeeShiftRecord>& shiftRows,
                                        const std::vector<CashOperationRecord>& expenseRows,
                                        const PayrollMonthWindow& window, PayrollComputationCache& cache,
                                        const Clock& clock) {
    OwnRecords own;
    for (const RepairRecord& repair : monthRepairs)
        if (recordBelongsToEmployee(employee, repair.employee_id, repair.admin_name)) own.repairs.push_back(&repair);
    for (const CashIncomeRecord& income : monthIncomes)
        if (recordBelongsToEmployee(employee, income.employee_id, income.actor_name)) own.incomes.push_back(&income);
    for (const EmployeeShiftRecord& shift : shiftRows)
        if (recordBelongsToEmployee(employee, shift.employee_id, shift.employee_name)) own.shifts.push_back(&shift);
    for (const CashOperationRecord& expense : expenseRows)
        if (expenseBelongsToEmployee(expense, employee)) own.expenses.push_back(&expense);
    PayrollTextMemo memo(clock);
    return rowFromOwnRecords(employee, own, window, cache, todayOf(clock), memo);
}

// The pointers lead into the snapshot, which must outlive the map. If an employee appears twice,
// the later calculation is kept.
std::map<std::string, const PayrollCalculation*> calculationsByEmployeeId(const PayrollCalculationsSnapshot& snapshot) {
    std::map<std::string, const PayrollCalculation*> out;
    for (const PayrollCalculation& item : snapshot.items) out[item.employee_id] = &item;
    return out;
}

// Replaces the sums of a local row with the server's. The lists of shifts, repairs and sales, the
// percents and the points text remain those of the device.
PayrollEmployeeRow applyServerCalculation(bool serverLoader, PayrollEmployeeRow local,
                                          const PayrollCalculation* calculation,
                                          std::vector<EarlierMonthDebt> earlierDebts) {
    if (!serverLoader) return local;
    // A missing calculation is an error and not a reason to show the local sums, which would
    // otherwise pass for the server's.
    if (calculation == nullptr)
        throw StateError("Полный серверный расчёт не содержит сотрудника " + local.employee.name + ".");
    const Json& shifts = requireBreakdownSection(*calculation, "shifts");
    const Json& repairs = requireBreakdownSection(*calculation, "repairs");
    const Json& directSales = requireBreakdownSection(*calculation, "direct_part_sales");
    const Json& partsBonus = requireBreakdownSection(*calculation, "parts_bonus");
    const Json& bicycleSales = requireBreakdownSection(*calculation, "bicycle_sales");
    const auto amount = [](const Json& section, const char* key) {
        // A missing key is handed on as null, so readBreakdownAmount alone decides what an absent
        // amount means.
        return readBreakdownAmount(section.contains(key) ? section.at(key) : Json());
    };
    const Money shiftsAmount = amount(shifts, "amount");
    const Money serviceBasis = amount(repairs, "service_basis");
    const Money serviceBonus = amount(repairs, "service_bonus");
    // The row has no field for some of these sums. They are read all the same, so whatever
    // readBreakdownAmount refuses is refused for them too.
    amount(repairs, "parts_basis");
    amount(directSales, "amount");
    const Money partsBasis = amount(partsBonus, "basis");
    const Money partsBonusAmount = amount(partsBonus, "amount");
    amount(bicycleSales, "old_amount");
    amount(bicycleSales, "new_amount");
    const Money bikeBonus = amount(bicycleSales, "bonus_amount");
    const double days = readBreakdownCount(shifts.contains("days") ? shifts.at("days") : Json());
    PayrollEmployeeRow row = std::move(local);
    row.shiftsAmount = shiftsAmount;
    row.repairServiceBasis = serviceBasis;
    row.repairBonus = serviceBonus;
    row.partsBasis = partsBasis;
    row.partsBonus = partsBonusAmount;
    row.bikeBonus = bikeBonus;
    row.advances = payrollAmount(calculation->advances_amount);
    row.penalties = payrollAmount(calculation->penalties_amount);
    row.paidOut = payrollAmount(calculation->payouts_amount);
    row.serverAccrued = calculation->accrued_amount;
    row.serverRemaining = calculation->remaining_amount;
    row.serverShiftDays = static_cast<long long>(days);
    row.earlierDebts = std::move(earlierDebts);
    return row;
}

std::vector<EarlierMonthDebt> earlierMonthDebts(const std::string& employeeServerId,
                                                const std::vector<PayrollCalculationsSnapshot>& snapshots) {
    std::vector<EarlierMonthDebt> debts;
    for (const PayrollCalculationsSnapshot& snapshot : snapshots) {
        const std::map<std::string, const PayrollCalculation*> items = calculationsByEmployeeId(snapshot);
        const auto found = items.find(employeeServerId);
        if (found == items.end()) continue;
        const PayrollCalculation& item = *found->second;
        const Money amount = payrollAmount(item.remaining_amount);
        // Only what is still owed is a debt: a month with a remainder of 0 or less is left out and
        // does not reduce the debt of another month.
        if (!amount.isPositive()) continue;
        // The last value marks a debt that can't be paid out now, because it is not payable or
        // something blocks it.
        debts.push_back({item.payroll_period, amount, !item.payable || !item.blockers.empty()});
    }
    // The periods are compared as text, which is also their order in time as long as the year is
    // written first.
    std::stable_sort(debts.begin(), debts.end(),
                     [](const EarlierMonthDebt& a, const EarlierMonthDebt& b) { return a.period < b.period; });
    return debts;
}

// The server's remainder is used as it is. Without one, accrued 50000 less 10000 advances, 500
// penalties and 30000 paid leaves 9500; a result below 0 becomes 0, so an overpaid employee shows
// nothing to pay.
Money payrollRowPayable(const PayrollEmployeeRow& row) {
    if (row.serverRemaining) return *row.serverRemaining;
    const Money gross =
        row.serverAccrued ? *row.serverAccrued : row.shiftsAmount + row.repairBonus + row.partsBonus + row.bikeBonus;
    const Money result = gross - row.advances - row.penalties - row.paidOut;
    return result.isPositive() ? result : Money();
}

Money earlierDebtsSum(const PayrollEmployeeRow& row) {
    Money sum;
    for (const EarlierMonthDebt& debt : row.earlierDebts) sum += debt.amount;
    return sum;
}

Money payrollRowTotalToPay(const PayrollEmployeeRow& row) { return payrollRowPayable(row) + earlierDebtsSum(row); }

PayrollTotals sumPayrollRows(const std::vector<PayrollEmployeeRow>& rows) {
    PayrollTotals totals;
    for (const PayrollEmployeeRow& row : rows) {
        totals.shiftsTotal += row.shiftsAmount;
        totals.repairBonusTotal += row.repairBonus;
        totals.partsBonusTotal += row.partsBonus;
        totals.bikeBonusTotal += row.bikeBonus;
        totals.advancesTotal += row.advances;
        totals.penaltiesTotal += row.penalties;
        totals.paidOutTotal += row.paidOut;
        totals.earlierDebtsTotal += earlierDebtsSum(row);
        // Already includes the earlier debts, so earlierDebtsTotal must not be added to it again.
        // It is summed from the rows because their floor at 0 keeps one employee's overpayment
        // from lowering what another is owed.
        totals.toPayTotal += payrollRowTotalToPay(row);
    }
    return totals;
}

// Returns the last result while its inputs are unchanged, else computes all rows anew. Shared
// lists enter the key by address and snapshots by their hash, so the comparison costs little even
// with long lists.
PayrollRows computePayrollRows(const PayrollRowInputs& inputs, PayrollComputationCache& cache, const Clock& clock) {
    const CalendarFields monthFields = inputs.month.toLocal().fields();
    PayrollComputationCache::MemoKey key;
    key.employees = inputs.employees.get();
    key.repairs = inputs.repairs.get();
    key.parts = inputs.partCatalogue.get();
    key.incomes = inputs.incomeRows.get();
    key.expenses = inputs.expenseRows.get();
    key.shifts = inputs.shiftRows.get();
    if (inputs.serverSnapshot) key.snapshotHash = inputs.serverSnapshot->snapshot_hash;
    key.year = monthFields.year;
    key.month = monthFields.month;
    key.filter = inputs.employeeFilter;
    key.serverLoader = inputs.serverLoader;
    static const std::vector<PayrollCalculationsSnapshot> noEarlier;
    // Earlier snapshots count only when they were loaded for the month now selected. After a
    // change of month the old ones are ignored until their replacements arrive.
    const std::vector<PayrollCalculationsSnapshot>& earlier =
        inputs.earlierSnapshots && inputs.earlierDebtsMonthKey == payrollMonthKey(inputs.month.toLocal())
            ? *inputs.earlierSnapshots
            : noEarlier;
    // Makes the rows change when the debts arrive, although the lists and the month are still the
    // same.
    for (const PayrollCalculationsSnapshot& snapshot : earlier)
        key.earlierSnapshots.push_back(snapshot.payroll_period + ":" + snapshot.snapshot_hash);
    if (cache.memoKey && *cache.memoKey == key && cache.memoRows) return cache.memoRows;

    // An empty or unreadable filter gives no number, and the rows are then made for everybody.
    const std::optional<std::int64_t> filter = parseWholeNumber(inputs.employeeFilter);
    refreshPartCatalogueCaches(cache, inputs.partCatalogue, inputs.repairs.get());
    const PayrollMonthWindow window = payrollMonthWindowOf(inputs.month);
    const QDate today = todayOf(clock);
    PayrollTextMemo memo(clock);
    const auto inMonth = [&window](const std::optional<QDate>& day) { return day && window.containsDay(*day); };

    std::vector<RepairRecord> monthRepairs;
    // Repeated records are collapsed before the tests, so the surviving record alone decides
    // payment, status and day. The repair may be moved from, as it is read for the last time in
    // the condition.
    for (RepairRecord& repair : collapseDuplicateRepairRecords(listOf(inputs.repairs)))
        if (isRepairCountedForPayroll(repair) && inMonth(repairPayrollDay(repair, memo)))
            monthRepairs.push_back(std::move(repair));
    const std::vector<CashIncomeRecord>& incomeRows = listOf(inputs.incomeRows);
    std::vector<const CashIncomeRecord*> monthIncomes;
    // Repeated income rows are dropped before the month test in the same way. Pointers suffice
    // here because the inputs keep the list alive.
    for (const std::size_t i : dedupedIncomeIndexes(incomeRows))
        if (inMonth(memo.day(incomeRows[i].date))) monthIncomes.push_back(&incomeRows[i]);
    const std::vector<EmployeeShiftRecord>& shiftRows = listOf(inputs.shiftRows);
    const std::vector<CashOperationRecord>& expenseRows = listOf(inputs.expenseRows);

    // With an index for each list, every record is visited once and not once per employee. The
    // loops run upwards, which gives ownedBy the rising places it needs.
    PayrollOwnerIndex repairOwners;
    for (std::size_t i = 0; i < monthRepairs.size(); ++i)
        repairOwners.add(i, monthRepairs[i].employee_id, monthRepairs[i].admin_name);
    PayrollOwnerIndex incomeOwners;
    for (std::size_t i = 0; i < monthIncomes.size(); ++i)
        incomeOwners.add(i, monthIncomes[i]->employee_id, monthIncomes[i]->actor_name);
    PayrollOwnerIndex shiftOwners;
    for (std::size_t i = 0; i < shiftRows.size(); ++i)
        shiftOwners.add(i, shiftRows[i].employee_id, shiftRows[i].employee_name);
    PayrollOwnerIndex expenseOwners;
    for (std::size_t i = 0; i < expenseRows.size(); ++i) {
        // An expense may be credited to the shift's employee and not to its author, so the owner
        // comes from expenseOwner and not from the row's own fields.
        const PayrollRecordOwner owner = expenseOwner(expenseRows[i]);
        expenseOwners.add(i, owner.employeeId, owner.name);
    }

    std::map<std::string, const PayrollCalculation*> calculations;
    if (inputs.serverSnapshot) calculations = calculationsByEmployeeId(*inputs.serverSnapshot);

    auto rows = std::make_shared<std::vector<PayrollEmployeeRow>>();
    for (const EmployeeRecord& employee : listOf(inputs.employees)) {
        if (filter && employee.id != *filter) continue;
        const std::string nameKey = normaliseWordKey(employee.name);
        OwnRecords own;
        own.repairs = pick(monthRepairs, repairOwners.ownedBy(employee, nameKey));
        for (const std::size_t i : incomeOwners.ownedBy(employee, nameKey)) own.incomes.push_back(monthIncomes[i]);
        own.shifts = pick(shiftRows, shiftOwners.ownedBy(employee, nameKey));
        own.expenses = pick(expenseRows, expenseOwners.ownedBy(employee, nameKey));
        PayrollEmployeeRow row = rowFromOwnRecords(employee, own, window, cache, today, memo);
        if (inputs.serverLoader) {
            // The server knows the employee by local_ref, not by the local id. An employee without
            // one finds no calculation, and applyServerCalculation then throws.
            const std::string serverId = trimText(employee.local_ref.value_or(""));
            const auto found = calculations.find(serverId);
            row = applyServerCalculation(true, std::move(row), found == calculations.end() ? nullptr : found->second,
                                         earlierMonthDebts(serverId, earlier));
        }
        rows->push_back(std::move(row));
    }
    // Stored only after every row has been built: a throw above leaves the previous key and rows
    // together as they were.
    cache.memoKey = key;
    cache.memoRows = std::move(rows);
    // Holds the lists whose addresses are in the key. Were they freed, a new list could get an old
    // address and be answered with the old rows.
    cache.memoInputs = {inputs.employees,  inputs.repairs,     inputs.partCatalogue,
                        inputs.incomeRows, inputs.expenseRows, inputs.shiftRows};
    return cache.memoRows;
}

}  // namespace nurv
