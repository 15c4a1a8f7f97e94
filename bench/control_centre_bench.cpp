// The control centre overview's figures over a season's workspace lists
// (60 000 rental items in 30 000 rentals, bookings, repairs, parts and the
// accounts) by buildControlCentreInputs ("ours") beside plain loops counting
// the same figures ("raw"); and the activity journal's display order of
// 2 000 entries by sortActivityJournalRows beside std::sort of a copy by
// the same keys. Both sides' figures and orders are checked equal before
// the timing.

#include "settings/control_centre/activity_journal_rules.h"
#include "settings/control_centre/control_centre_overview_rules.h"

#include "ratio_reporter.h"
#include "season_cache.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <unordered_set>

namespace {

// Every value below follows from the loop index, so each run builds the same lists. Spellings with
// a trailing space or a Cyrillic capital are mixed in to make both sides normalise text before
// comparing it.
struct SeasonLists {
    std::vector<nurv::UserRecord> users;
    std::vector<nurv::RentalRecord> items;
    std::vector<nurv::BookingRecord> bookings;
    std::vector<nurv::PartStockRecord> parts;
    std::vector<nurv::ActivityJournalEntry> journal;

    SeasonLists() {
        const char* statuses[] = {"active", "closed", "Завершён", "returned", "active "};
        for (int i = 0; i < nurv::bench::kSeasonItems; ++i) {
            nurv::RentalRecord item;
            item.id = i;
            // Two neighbouring items share a rental: items 4 and 5 both get "r2". Both are open,
            // yet the rental must be counted once.
            item.group_id = "r" + std::to_string(i / 2);
            item.status = statuses[i % 5];
            // A closing time outweighs the status: item 0 says "active" but counts as closed. Item
            // 1 is "closed" by status, so rental "r0" is not counted at all.
            if (i % 7 == 0) item.closed_at = "2026-05-01T10:00:00Z";
            items.push_back(std::move(item));
        }
        const char* bookingStatuses[] = {"reserved", "cancelled", "completed", "confirmed"};
        for (int i = 0; i < 20000; ++i) {
            nurv::BookingRecord booking;
            booking.status = bookingStatuses[i % 4];
            bookings.push_back(std::move(booking));
        }
        for (int i = 0; i < 10000; ++i) {
            nurv::PartStockRecord part;
            // Quantities run from 0 to 5, and rawFigures takes 0 and 1 as low, which gives 3334 of
            // the 10 000 parts.
            part.quantity = i % 6;
            parts.push_back(std::move(part));
        }
        const char* roles[] = {"admin", "cashier", "super_admin", "mechanic", "Administrator "};
        for (int i = 0; i < 2000; ++i) {
            nurv::UserRecord user;
            user.id = i;
            user.role = roles[i % 5];
            // Users 0, 3, 6 and so on stay without an employee. Only those who are not
            // administrators of either kind count as unbound: user 3, a mechanic, does, while user
            // 0, an admin, does not.
            if (i % 3 != 0) user.employee_id = i;
            users.push_back(std::move(user));
        }
        const nurv::Instant base = nurv::Instant::fromMillisSinceEpoch(1767225600000);
        for (int i = 0; i < 2000; ++i) {
            nurv::ActivityJournalEntry entry;
            entry.id = i;
            // 7919 shares no factor with 86400, so the 2000 offsets all differ and no two entries
            // tie on time. They are also out of order: entry 11 lands at 87109 % 86400 = 709 s,
            // before entry 1 at 7919 s.
            entry.occurredAt = base + std::chrono::seconds((i * 7919) % 86400);
            // With 37 names for 2000 entries, each name repeats about 54 times, so the sort by
            // employee has to fall back on the time.
            entry.actorName = "Сотрудник " + std::to_string(i % 37);
            journal.push_back(std::move(entry));
        }
    }
};

// Built on the first call, which the benchmarks make before their timed loops, and then shared
// read-only by all of them.
const SeasonLists& season() {
    static const SeasonLists lists;
    return lists;
}

// Strips spaces only, not tabs, and lowers byte by byte, which cannot fold multi-byte Cyrillic
// letters: "Administrator " becomes "administrator", but "Завершён" keeps its capital. Text of
// nothing but spaces gives an empty string.
std::string asciiLowerTrimmed(const std::string& text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    std::string out = text.substr(b, e - b);
    // The cast to unsigned char matters because std::tolower is undefined for negative values,
    // which UTF-8 bytes can be where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The sources hold pointers into the lists, so the lists must outlive the call. Sources not set
// here keep their defaults.
nurv::ControlCentreInputs oursInputs(const SeasonLists& lists) {
    nurv::ControlCentreSources sources;
    sources.users = &lists.users;
    sources.rentalItems = &lists.items;
    sources.bookings = &lists.bookings;
    sources.currentPointParts = &lists.parts;
    return nurv::buildControlCentreInputs(sources);
}

// The figures both sides count, side by side.
std::string figuresText(std::int64_t rentals, std::int64_t bookings, std::int64_t low, std::int64_t unbound,
                        std::int64_t supers, std::int64_t admins) {
    // Both sides pass through this one format, so equal texts mean six equal figures, and the
    // labels show which figure is off when they are not.
    return "rentals " + std::to_string(rentals) + ", bookings " + std::to_string(bookings) + ", low stock " +
           std::to_string(low) + ", unbound " + std::to_string(unbound) + ", super " + std::to_string(supers) +
           ", admins " + std::to_string(admins);
}

// The same figures with hand-written loops and plain string compares.
std::string rawFigures(const SeasonLists& lists) {
    // Static, so the set is built during the check before the timing and not once per pass. The
    // capitalised "Завершён" at the end is needed because asciiLowerTrimmed leaves it as it is;
    // without it every fifth item would wrongly stay open.
    static const std::unordered_set<std::string> finished = {
        "canceled", "cancelled", "closed",  "completed", "done",     "finished",  "paid",      "returned",
        "закрыт",   "закрыта",   "закрыто", "завершен",  "завершён", "завершена", "завершено", "Завершён"};
    static const std::unordered_set<std::string> closedBookings = {"cancelled", "canceled", "no_show", "completed",
                                                                   "closed"};
    std::unordered_set<std::string> rentals;
    for (const nurv::RentalRecord& item : lists.items) {
        // An empty closing time counts as none, so such an item is still judged by its status.
        if (item.closed_at && !item.closed_at->empty()) continue;
        if (finished.contains(asciiLowerTrimmed(item.status))) continue;
        // The set folds the items of one rental into one entry. An item without a group stands for
        // itself under its own id.
        rentals.insert(item.group_id ? *item.group_id : std::to_string(item.id));
    }
    std::int64_t bookings = 0;
    for (const nurv::BookingRecord& booking : lists.bookings)
        if (!closedBookings.contains(asciiLowerTrimmed(booking.status))) ++bookings;
    std::int64_t low = 0;
    for (const nurv::PartStockRecord& part : lists.parts)
        if (part.quantity <= 1) ++low;
    std::unordered_set<std::int64_t> supers;
    std::unordered_set<std::int64_t> admins;
    std::int64_t unbound = 0;
    for (const nurv::UserRecord& user : lists.users) {
        const std::string role = asciiLowerTrimmed(user.role);
        // The order of the branches decides the figure: an administrator without an employee is
        // counted here or in the next branch and never reaches the unbound count.
        if (role == "super_admin" || role == "superadmin") {
            supers.insert(user.id);
        } else if (role == "admin" || role == "administrator") {
            admins.insert(user.id);
        } else if (!user.employee_id) {
            ++unbound;
        }
    }
    return figuresText(static_cast<std::int64_t>(rentals.size()), bookings, low, unbound,
                       static_cast<std::int64_t>(supers.size()), static_cast<std::int64_t>(admins.size()));
}

// True means the figures disagree, and the callers then return before their timed loop.
bool figuresDiffer(benchmark::State& state, const SeasonLists& lists) {
    const nurv::ControlCentreInputs ours = oursInputs(lists);
    return nurv::bench::sidesDiffer(state, "the overview's figures",
                                    figuresText(ours.activeRentals, ours.bookings, ours.lowStock, ours.unboundAccounts,
                                                ours.superAdmins, ours.administrators),
                                    rawFigures(lists));
}

void inputsOurs(benchmark::State& state) {
    const SeasonLists& lists = season();
    if (figuresDiffer(state, lists)) return;
    for (auto _ : state) benchmark::DoNotOptimize(oursInputs(lists));
}

void inputsRaw(benchmark::State& state) {
    const SeasonLists& lists = season();
    if (figuresDiffer(state, lists)) return;
    for (auto _ : state) benchmark::DoNotOptimize(rawFigures(lists));
}

std::vector<nurv::ActivityJournalEntry> rawSorted(const SeasonLists& lists, bool byName) {
    std::vector<nurv::ActivityJournalEntry> copy = lists.journal;
    // std::sort is not stable, so entries with equal names need the time as a second key to have
    // one definite order. Both keys descend: names compare as text, so "Сотрудник 9" comes before
    // "Сотрудник 36", and within a name the newest entry is first.
    std::sort(copy.begin(), copy.end(), [byName](const auto& a, const auto& b) {
        if (byName && a.actorName != b.actorName) return a.actorName > b.actorName;
        // Each entry must have its time set, as the optional is read unchecked; SeasonLists sets
        // it on all of them.
        return *a.occurredAt > *b.occurredAt;
    });
    return copy;
}

// The space after each id keeps different orders apart: 1, 23 and 12, 3 would otherwise both read
// "123".
std::string idsInOrder(const std::vector<nurv::ActivityJournalEntry>& rows) {
    std::string ids;
    for (const nurv::ActivityJournalEntry& row : rows) ids += std::to_string(row.id) + ' ';
    return ids;
}

bool ordersDiffer(benchmark::State& state, const SeasonLists& lists, bool byName) {
    // The false has to go with the descending comparisons in rawSorted; changing one without the
    // other makes the check fail.
    const nurv::ActivityJournalSort sort{byName ? "employee" : "date", false};
    const std::string ours = idsInOrder(nurv::sortActivityJournalRows(lists.journal, sort));
    const std::string raw = idsInOrder(rawSorted(lists, byName));
    if (ours == raw) return false;
    return nurv::bench::sidesDiffer(state, "the journal's order", ours.substr(0, 80), raw.substr(0, 80));
}

// The key is a template parameter, so one body can be registered as two benchmarks.
template <bool ByName>
void sortOurs(benchmark::State& state) {
    const SeasonLists& lists = season();
    if (ordersDiffer(state, lists, ByName)) return;
    const nurv::ActivityJournalSort sort{ByName ? "employee" : "date", false};
    for (auto _ : state) benchmark::DoNotOptimize(nurv::sortActivityJournalRows(lists.journal, sort));
}

template <bool ByName>
void sortRaw(benchmark::State& state) {
    const SeasonLists& lists = season();
    if (ordersDiffer(state, lists, ByName)) return;
    for (auto _ : state) benchmark::DoNotOptimize(rawSorted(lists, ByName));
}

}  // namespace

BENCHMARK(inputsRaw)->Name("ControlCentreInputs/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(inputsOurs)->Name("ControlCentreInputs/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(sortRaw<false>)->Name("JournalSortByDate/raw")->Unit(benchmark::kMicrosecond);
BENCHMARK(sortOurs<false>)->Name("JournalSortByDate/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(sortRaw<true>)->Name("JournalSortByEmployee/raw")->Unit(benchmark::kMicrosecond);
BENCHMARK(sortOurs<true>)->Name("JournalSortByEmployee/ours")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
