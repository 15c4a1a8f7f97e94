/*
 * Turns flat rental records into the rows of a list: records are joined into groups by a text key,
 * the groups are put newest first, and then filtered and sorted as positions into that one vector.
 * The grouping cache keeps the groups, their order moments and each record's group position in
 * step, so that a described change can rebuild a few groups and move the rest. The facts object
 * keeps values parsed from the groups by the same positions, so after each regrouping it must be
 * reset or told where the kept groups went. The status wording, the summary line and the overlap
 * count of a bike work on records directly and hold no state.
 */
#include "rentals/screens/list/rental_list_rules.h"

#include "cache/lists/cached_rental_tests.h"
#include "core/base/json.h"
#include "core/base/text.h"
#include "core/search/search_query_matcher.h"
#include "core/text/flexible_date.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_row_predicates.h"
#include "rentals/operations/rules/rental_row_texts.h"
#include "ui/status_labels.h"

#include <QDate>

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>

namespace nurv {
namespace {

// An absent text and a blank one both come out empty, so callers need one test for the two.
std::string textOf(const std::optional<std::string>& text) { return trimText(text.value_or(std::string())); }

// Gives none for an absent, blank or unreadable text, which lets callers fall through to the next
// field of the record.
std::optional<Instant> momentOf(const std::optional<std::string>& text) {
    if (!text || isBlank(*text)) return std::nullopt;
    return parseDateTextLocal(text);
}

// The last ten digits drop the country or trunk prefix, so "+7 900 000-00-01" and "8 900
// 000-00-01" both give 9000000001. With fewer than ten digits the name stands in, and the key may
// then be empty, which rentalGroupingKey checks for.
std::string clientKey(const RentalRecord& record) {
    const std::string digits = digitsOnly(record.client_phone);
    if (digits.size() >= 10) return digits.substr(digits.size() - 10);
    return normalizedKey(record.client_name);
}

// The first non-blank of the close, planned end, start and creation texts,
// each looked at once and the chosen one parsed once.
Instant groupOrderMoment(const RentalRecord& record) {
    // The first non-blank text decides even when it cannot be read: an unreadable close time gives
    // the epoch, not the planned end, and the group sinks to the bottom of a newest-first list.
    // momentOf chains, by contrast, go on to the next field.
    for (const auto* text : {&record.closed_at, &record.end_time, &record.start_time, &record.created_at}) {
        if (text->has_value() && !isBlank(**text)) {
            return parseDateTextLocal(*text).value_or(Instant::fromMicrosSinceEpoch(0, false));
        }
    }
    return Instant::fromMicrosSinceEpoch(0, false);
}

// A partly paid or pending rental counts as unpaid here; an empty status does not.
bool isUnpaidWord(const std::string& status) {
    const std::string s = normalizedKey(status);
    return s == "unpaid" || s == "partial" || s == "payment_pending";
}

struct CalendarDay {
    int year, month, day;
    auto operator<=>(const CalendarDay&) const = default;
};

// Converted to local time first, since one instant can fall on different calendar days in
// different offsets.
CalendarDay dayOf(const Instant& moment) {
    const CalendarFields f = moment.toLocal().fields();
    return {f.year, f.month, f.day};
}

// The creation time stands in per record, not per group: a record without a readable start still
// competes with the starts of the others. None only when no record has either moment.
std::optional<Instant> earliestStart(const RentalGroup& group) {
    std::optional<Instant> best;
    for (const RentalRecord& r : group.records) {
        std::optional<Instant> m = momentOf(r.start_time);
        if (!m) m = momentOf(r.created_at);
        if (m && (!best || *m < *best)) best = m;
    }
    return best;
}

// Here the planned end goes before the close time, the reverse of groupOrderMoment, so the finish
// column and the default order can differ for a rental closed early or late.
std::optional<Instant> latestFinish(const RentalGroup& group) {
    std::optional<Instant> best;
    for (const RentalRecord& r : group.records) {
        std::optional<Instant> m = momentOf(r.end_time);
        if (!m) m = momentOf(r.closed_at);
        if (!m) m = momentOf(r.start_time);
        if (m && (!best || *m > *best)) best = m;
    }
    return best;
}

// A missing moment counts as the epoch, so such rentals come before present-day ones when
// ascending and after them when descending. The three-way result lets the sort flip the sign and
// move on to its tie-break at 0.
int compareMoments(const std::optional<Instant>& a, const std::optional<Instant>& b) {
    const Instant x = a.value_or(Instant::fromMicrosSinceEpoch(0, false));
    const Instant y = b.value_or(Instant::fromMicrosSinceEpoch(0, false));
    return x < y ? -1 : (y < x ? 1 : 0);
}

}  // namespace

// Tries the group id, then a key built from client, point, period and tariff, then the record's
// own id. The period goes in as trimmed text, not as a parsed moment, so the same time written in
// two ways gives two rentals. The prefixes keep the kinds apart: group id 5 gives "group:5" while
// record 5 alone gives "single:5".
std::string rentalGroupingKey(const RentalRecord& record) {
    const std::string group = textOf(record.group_id);
    if (!group.empty()) return "group:" + group;
    const std::string client = clientKey(record);
    const std::string start = textOf(record.start_time);
    std::string end = textOf(record.end_time);
    if (end.empty()) end = textOf(record.closed_at);
    // Without a client, a start and an end the key would be too vague and could join unrelated
    // records, so such a record stays on its own.
    if (!client.empty() && !start.empty() && !end.empty()) {
        return "legacy:" + client + "|" + normalizedKey(record.point_name) + "|" + start + "|" + end + "|" +
               normalizedKey(record.tariff_type);
    }
    return "single:" + std::to_string(record.id);
}

namespace {

// Puts groups that stand in the order of their first records newest first
// by their order moments (stable), and follows the records' group positions
// and the moments. `positionOf` (when given) receives the new position of
// each group.
std::vector<RentalGroup> orderGroups(std::vector<RentalGroup> groups, std::vector<Instant>& moments,
                                     std::vector<std::size_t>* groupOfRecord,
                                     std::vector<std::size_t>* positionOf = nullptr) {
    // Sorts light pairs of moment and old position, and moves the groups once afterwards. On equal
    // moments the group whose first record came earlier stays ahead.
    std::vector<std::pair<Instant, std::size_t>> order;
    order.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) order.emplace_back(moments[i], i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<RentalGroup> sorted;
    sorted.reserve(groups.size());
    std::vector<std::size_t> position(groups.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Maps old position to new, the inverse of `order`. Moments 10, 30, 20 give the order 1,
        // 2, 0 and so position = {2, 0, 1}: the group that was first is now third.
        position[order[i].second] = i;
        moments[i] = order[i].first;
        sorted.push_back(std::move(groups[order[i].second]));
    }
    if (groupOfRecord != nullptr) {
        // The entries hold positions from before the sort and must be translated exactly once.
        for (std::size_t& group : *groupOfRecord) group = position[group];
    }
    if (positionOf != nullptr) *positionOf = std::move(position);
    return sorted;
}

// Reads front() of each group, so no group may be empty; groupInFirstOrder adds a record right
// after it creates a group.
std::vector<Instant> groupOrderMoments(const std::vector<RentalGroup>& groups) {
    std::vector<Instant> moments;
    moments.reserve(groups.size());
    for (const RentalGroup& group : groups) moments.push_back(groupOrderMoment(group.records.front()));
    return moments;
}

template <class Records>
std::vector<RentalGroup> groupInFirstOrder(const Records& rentals, std::vector<std::size_t>* groupOfRecord) {
    // Most rentals hold one record: room for one group per record, and the
    // keys looked up by hash.
    std::vector<RentalGroup> groups;
    groups.reserve(rentals.size());
    std::unordered_map<std::string, std::size_t> positions;
    positions.reserve(rentals.size());
    if (groupOfRecord != nullptr) groupOfRecord->reserve(rentals.size());
    for (const RentalRecord& record : rentals) {
        // The size is taken as the position of a possible new group before it is added; for a
        // known key emplace keeps the earlier position. Records with keys A, B, A give positions
        // 0, 1, 0 and two groups.
        const auto [it, added] = positions.emplace(rentalGroupingKey(record), groups.size());
        if (added) groups.emplace_back();
        groups[it->second].records.push_back(record);
        if (groupOfRecord != nullptr) groupOfRecord->push_back(it->second);
    }
    return groups;
}

// Whether each record belongs to one of the changed rentals (its trimmed
// group id is named), read once per record.
std::vector<char> changedRecordFlags(const RentalRecordList& records, const RentalListChange& change) {
    std::vector<char> flags(records.size(), 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::optional<std::string>& group = records[i].group_id;
        // The id is trimmed as in rentalGroupingKey, so padding does not hide a changed rental. A
        // record without a group id is not flagged and must therefore be matched with an old
        // record in regroupChanged.
        flags[i] = group && change.rentalIds.find(trimmedView(*group)) != change.rentalIds.end() ? 1 : 0;
    }
    return flags;
}

}  // namespace

std::vector<RentalGroup> groupRentalRecords(const std::vector<RentalRecord>& rentals) {
    std::vector<RentalGroup> groups = groupInFirstOrder(rentals, nullptr);
    std::vector<Instant> moments = groupOrderMoments(groups);
    return orderGroups(std::move(groups), moments, nullptr);
}

const std::vector<RentalGroup>& RentalGroupingCache::groupsOf(const std::shared_ptr<const RentalRecordList>& rentals,
                                                              const RentalListChange* change) {
    // Lists are compared by pointer, not by content. The run count is needed for a first call with
    // a null list, which would otherwise equal the initial null source without having been
    // grouped. The returned reference shows other groups after the next regrouping.
    if (rentals == source_ && runs_ > 0) return groups_;
    ++runs_;
    // A change is usable only if it was described against the very list grouped last; if not, or
    // if regroupChanged refuses it, everything is grouped anew below.
    if (rentals && source_ && change != nullptr && change->previous == source_.get() &&
        regroupChanged(*rentals, *change)) {
        // Replaced only now, because regroupChanged reads the old list through source_.
        source_ = rentals;
        ++partialRuns_;
        return groups_;
    }
    source_ = rentals;
    groupOfRecord_.clear();
    // Old positions mean nothing after a whole grouping; none tells the holder of facts that
    // nothing can be carried over.
    keptFrom_.reset();
    std::vector<RentalGroup> groups =
        rentals ? groupInFirstOrder(*rentals, &groupOfRecord_) : std::vector<RentalGroup>{};
    groupMoments_ = groupOrderMoments(groups);
    groups_ = orderGroups(std::move(groups), groupMoments_, &groupOfRecord_);
    return groups_;
}

// The kept groups are moved over with their order moments; a group is built
// again when it holds a changed rental's record. Every check comes before
// the first move: a list that does not match the change is grouped whole by
// the caller.
bool RentalGroupingCache::regroupChanged(const RentalRecordList& rentals, const RentalListChange& change) {
    // The caller has checked that source_ is set.
    const RentalRecordList& old = *source_;
    // Both vectors are indexed below by old record and old group, so their sizes must agree before
    // any lookup.
    if (groupOfRecord_.size() != old.size() || groupMoments_.size() != groups_.size()) return false;
    const std::vector<char> oldChanged = changedRecordFlags(old, change);
    const std::vector<char> newChanged = changedRecordFlags(rentals, change);
    // Marks "no place yet" and, in keptFrom, "built again"; as the largest size_t it fails any
    // test against a vector's size.
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    // Groups that hold a changed record; they must hold nothing else.
    std::vector<char> affected(groups_.size(), 0);
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (oldChanged[i]) affected[groupOfRecord_[i]] = 1;
    }
    // A group with both changed and unchanged records can be neither kept as it is nor rebuilt
    // from the changed records alone.
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (affected[groupOfRecord_[i]] && !oldChanged[i]) return false;
    }
    // The groups in the order of their first records in the new list.
    struct Place {
        // Tells which vector `index` points into: the groups being built, or the old groups to
        // move over.
        bool fresh;
        std::size_t index;  // in `fresh` or in groups_
    };
    std::vector<Place> places;
    std::vector<RentalGroup> fresh;
    // Holds positions in `places`, not in `fresh`, so fresh and kept groups are numbered in one
    // sequence.
    std::map<std::string, std::size_t> freshPlace;
    std::vector<std::size_t> placeOfGroup(groups_.size(), none);
    std::vector<std::size_t> groupOfRecord;
    groupOfRecord.reserve(rentals.size());
    // Walks the old list's unchanged records in step with those of the new list; both must hold
    // the same ones in the same order. With old A, B, C and new A, B2, D, C, where the B and D
    // rentals are changed, A meets A, B2 and D go to fresh groups, the walk skips B, and C meets
    // C.
    std::size_t at = 0;
    for (std::size_t r = 0; r < rentals.size(); ++r) {
        const RentalRecord& record = rentals[r];
        if (newChanged[r]) {
            std::string key = rentalGroupingKey(record);
            const auto [it, added] = freshPlace.emplace(std::move(key), places.size());
            if (added) {
                places.push_back({true, fresh.size()});
                fresh.emplace_back();
            }
            // Two steps: the map gives the place, and the place gives the position in `fresh`.
            fresh[places[it->second].index].records.push_back(record);
            groupOfRecord.push_back(it->second);
            continue;
        }
        while (at < old.size() && oldChanged[at]) ++at;
        // The new list has an unchanged record with no old counterpart left.
        if (at == old.size()) return false;
        // The same shared record needs no look at its fields. For a separate copy only the ids are
        // compared, and the kept group goes on holding the old record, so the change must name
        // each rental whose records differ in other fields.
        if (old.shared(at) != rentals.shared(r) &&
            (old[at].id != record.id || old[at].local_rental_item_id != record.local_rental_item_id ||
             old[at].group_id != record.group_id)) {
            return false;
        }
        const std::size_t group = groupOfRecord_[at++];
        // The first record met of a kept group fixes its place, as it would in a whole grouping;
        // later ones reuse it.
        if (placeOfGroup[group] == none) {
            placeOfGroup[group] = places.size();
            places.push_back({false, group});
        }
        groupOfRecord.push_back(placeOfGroup[group]);
    }
    while (at < old.size() && oldChanged[at]) ++at;
    // An unchanged old record is gone from the new list, so the change does not describe the
    // difference.
    if (at != old.size()) return false;

    // From here on groups_ is moved from, so no path may return false any more: the members have
    // to be replaced in full.
    std::vector<RentalGroup> inFirstOrder;
    std::vector<Instant> moments;
    std::vector<std::size_t> from;
    inFirstOrder.reserve(places.size());
    moments.reserve(places.size());
    from.reserve(places.size());
    for (const Place& place : places) {
        if (place.fresh) {
            inFirstOrder.push_back(std::move(fresh[place.index]));
            // The moment is read from the moved group, since the one in `fresh` is already
            // emptied. Kept groups reuse their stored moment and parse nothing.
            moments.push_back(groupOrderMoment(inFirstOrder.back().records.front()));
            from.push_back(none);
        } else {
            inFirstOrder.push_back(std::move(groups_[place.index]));
            moments.push_back(groupMoments_[place.index]);
            from.push_back(place.index);
        }
    }
    std::vector<std::size_t> positionOf;
    // Until this call groupOfRecord holds places in first-record order; the sort translates it to
    // final positions and reorders the moments with the groups.
    groups_ = orderGroups(std::move(inFirstOrder), moments, &groupOfRecord, &positionOf);
    groupMoments_ = std::move(moments);
    groupOfRecord_ = std::move(groupOfRecord);
    std::vector<std::size_t> keptFrom(groups_.size(), none);
    // `from` is indexed by place and keptFrom by final position. If place 0 was old group 4 and
    // the sort puts it at 2, then keptFrom[2] = 4.
    for (std::size_t i = 0; i < from.size(); ++i) keptFrom[positionOf[i]] = from[i];
    keptFrom_ = std::move(keptFrom);
    return true;
}

bool hasUnfinishedRental(const RentalGroup& group) {
    return std::any_of(group.records.begin(), group.records.end(),
                       [](const RentalRecord& r) { return !isRentalFinished(r); });
}

// Annulment is judged by the primary record, while the other tests look through all records of the
// group. An empty or unknown status lets each group pass.
bool rentalGroupMatchesStatusFilter(const RentalGroup& group, const std::string& status, const Instant& now) {
    const auto& records = group.records;
    const auto any = [&](auto test) { return std::any_of(records.begin(), records.end(), test); };
    if (status == "rental_active") return hasUnfinishedRental(group);
    if (status == "rental_late") {
        // The two tests may be met by different records of the group.
        return hasUnfinishedRental(group) && any([&](const RentalRecord& r) { return isRentalRecordOverdue(r, now); });
    }
    if (status == "rental_unpaid") {
        return !isRentalAnnulled(primaryRentalRecord(group)) &&
               any([](const RentalRecord& r) { return isUnpaidWord(r.payment_status); });
    }
    if (status == "rental_closed") return !hasUnfinishedRental(group);
    if (status == "rental_annulled") return isRentalAnnulled(primaryRentalRecord(group));
    return true;
}

namespace {

// The bounds as moments: from the first moment of the low day up to (not
// including) the first moment of the day after the high one, so that a
// rental's moment is compared without reading its local calendar day.
struct DateBounds {
    // None on a side means that side is open.
    std::optional<Instant> from;
    std::optional<Instant> until;
};

// Qt's startOfDay gives the first moment that exists on the day, which is not 00:00 where a clock
// change skips midnight.
Instant startOfLocalDay(const QDate& day) { return Instant::fromQDateTime(day.startOfDay()); }

QDate localDayOf(const Instant& moment) {
    const CalendarDay day = dayOf(moment);
    return {day.year, day.month, day.day};
}

// A text that gives no date leaves its side open. From 01.03.2024 to 02.03.2024 covers 1 March
// 00:00 up to, not including, 3 March 00:00, so the whole of 2 March is in. A low day later than
// the high one leaves a range that nothing fits.
DateBounds parseDateBounds(const std::string& from, const std::string& to, const Clock& clock) {
    DateBounds bounds;
    if (const std::optional<Instant> low = parseFlexibleDate(from, clock))
        bounds.from = startOfLocalDay(localDayOf(*low));
    if (const std::optional<Instant> high = parseFlexibleDate(to, clock)) {
        // The day is added on the calendar, not as 24 hours, so days made longer or shorter by a
        // clock change still end at the right moment.
        bounds.until = startOfLocalDay(localDayOf(*high).addDays(1));
    }
    return bounds;
}

// The first readable start, creation, planned end or close text of the
// records.
std::optional<Instant> dateFilterMoment(const RentalGroup& group, const Clock& clock) {
    // Goes record by record: a creation time in the first record wins over a start time in the
    // second. An unreadable text is passed over.
    for (const RentalRecord& r : group.records) {
        for (const auto* text : {&r.start_time, &r.created_at, &r.end_time, &r.closed_at}) {
            if (!text->has_value()) continue;
            if (std::optional<Instant> moment = parseFlexibleDate(**text, clock)) return moment;
        }
    }
    return std::nullopt;
}

// A rental without a moment passes only while no bound is set.
bool withinDateBounds(const std::optional<Instant>& moment, const DateBounds& bounds) {
    if (!bounds.from && !bounds.until) return true;
    if (!moment) return false;
    if (bounds.from && *moment < *bounds.from) return false;
    if (bounds.until && !(*moment < *bounds.until)) return false;
    return true;
}

}  // namespace

// The statuses go in as stored words, not as the labels shown in the list. The payment methods
// come from the cash index, which is why forgetSearchTexts exists.
std::vector<std::optional<std::string>> rentalGroupSearchFields(const RentalGroup& group, const RentalCashIndex& cash) {
    const RentalRecord& p = primaryRentalRecord(group);
    return {p.client_name, p.client_phone, rentalGroupItemsTitle(group),          rentalGroupItemsSubtitle(group),
            p.point_name,  p.payment_type, rentalPaymentMethodsText(cash, group), p.payment_status,
            p.status};
}

void RentalGroupFacts::reset() { facts_.clear(); }

// Must run once per partial regrouping: a second run with the same positions would move facts that
// already stand in the new order. Groups built again carry an index beyond the old size and start
// with empty facts.
void RentalGroupFacts::keep(const std::vector<std::size_t>& keptFrom) {
    std::vector<Facts> kept(keptFrom.size());
    for (std::size_t i = 0; i < keptFrom.size(); ++i) {
        if (keptFrom[i] < facts_.size()) kept[i] = std::move(facts_[keptFrom[i]]);
    }
    facts_ = std::move(kept);
}

void RentalGroupFacts::forgetSearchTexts() {
    for (Facts& facts : facts_) facts.searchText.reset();
}

bool RentalGroupFacts::active(const std::vector<RentalGroup>& groups, std::size_t index) {
    Facts& facts = of(groups, index);
    if (!facts.active) facts.active = hasUnfinishedRental(groups[index]);
    return *facts.active;
}

// Only a different number of groups is noticed here. When the groups change but their count does
// not, the caller has to call reset or keep first, or the old values are returned for other
// rentals.
RentalGroupFacts::Facts& RentalGroupFacts::of(const std::vector<RentalGroup>& groups, std::size_t index) {
    if (facts_.size() != groups.size()) facts_.assign(groups.size(), Facts{});
    return facts_[index];
}

const PreparedSearchText& RentalGroupFacts::searchText(const std::vector<RentalGroup>& groups, std::size_t index,
                                                       const RentalCashIndex& cash) {
    Facts& facts = of(groups, index);
    if (!facts.searchText) facts.searchText = prepareSearchText(rentalGroupSearchFields(groups[index], cash));
    return *facts.searchText;
}

const std::optional<Instant>& RentalGroupFacts::start(const std::vector<RentalGroup>& groups, std::size_t index) {
    Facts& facts = of(groups, index);
    // The outer optional says whether the value was worked out, the inner one whether a moment was
    // found, so a rental without a start is not parsed again on each call.
    if (!facts.start) facts.start = earliestStart(groups[index]);
    return *facts.start;
}

// The clock matters only on the first read of a group; later calls return the kept moment whatever
// clock they pass.
const std::optional<Instant>& RentalGroupFacts::dateMoment(const std::vector<RentalGroup>& groups, std::size_t index,
                                                           const Clock& clock) {
    Facts& facts = of(groups, index);
    if (!facts.dateMoment) facts.dateMoment = dateFilterMoment(groups[index], clock);
    return *facts.dateMoment;
}

const std::optional<Instant>& RentalGroupFacts::finish(const std::vector<RentalGroup>& groups, std::size_t index) {
    Facts& facts = of(groups, index);
    if (!facts.finish) facts.finish = latestFinish(groups[index]);
    return *facts.finish;
}

std::vector<std::size_t> filterRentalGroupIndexes(const std::vector<RentalGroup>& groups,
                                                  const RentalListFilter& filter, const RentalCashIndex& cash,
                                                  const Clock& clock, RentalGroupFacts* facts) {
    // Read once, so that all groups are judged overdue against the same moment.
    const Instant now = clock.now();
    // The query is prepared once, and each rental's texts once per list.
    RentalGroupFacts ownFacts;
    RentalGroupFacts& known = facts != nullptr ? *facts : ownFacts;
    const bool searching = !trimText(filter.appliedSearch).empty();
    const SearchQueryMatcher matcher = buildSearchQueryMatcher(searching ? filter.appliedSearch : std::string());
    // The bounds are read once, not per rental.
    const DateBounds bounds = parseDateBounds(filter.dateFrom, filter.dateTo, clock);
    const bool dated = bounds.from || bounds.until;
    std::vector<std::size_t> shown;
    shown.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const RentalGroup& group = groups[i];
        // The status test comes first and the search last, so dates are parsed and search texts
        // prepared only for groups that got that far.
        if (!rentalGroupMatchesStatusFilter(group, filter.status, now)) continue;
        if (dated && !withinDateBounds(known.dateMoment(groups, i, clock), bounds)) continue;
        if (searching && !scoreSearchMatch(matcher, known.searchText(groups, i, cash))) continue;
        shown.push_back(i);
    }
    return shown;
}

std::vector<RentalGroup> filterRentalGroups(const std::vector<RentalGroup>& groups, const RentalListFilter& filter,
                                            const RentalCashIndex& cash, const Clock& clock) {
    std::vector<RentalGroup> shown;
    for (const std::size_t i : filterRentalGroupIndexes(groups, filter, cash, clock)) shown.push_back(groups[i]);
    return shown;
}

bool rentalSortStartsAscending(const std::string& key) { return key != "start" && key != "finish" && key != "sum"; }

void sortRentalGroupIndexes(const std::vector<RentalGroup>& groups, std::vector<std::size_t>& indexes,
                            const std::string& key, bool ascending, const RentalCashIndex& cash, const Instant& now,
                            RentalGroupFacts* facts) {
    RentalGroupFacts ownFacts;
    RentalGroupFacts& known = facts != nullptr ? *facts : ownFacts;
    // Each group's sort value is computed once, not per comparison.
    struct Entry {
        std::size_t index;
        std::string text;
        std::optional<Instant> moment;
        double number = 0;
        std::optional<Instant> start;
    };
    std::vector<Entry> entries;
    entries.reserve(indexes.size());
    for (const std::size_t i : indexes) {
        const RentalGroup& g = groups[i];
        const RentalRecord& p = primaryRentalRecord(g);
        // The start is filled for any column, as it breaks ties. An unknown key leaves the other
        // values equal, and the groups then go by start alone.
        Entry e{i, {}, {}, 0, known.start(groups, i)};
        if (key == "card")
            e.number = p.has_card ? 1 : 0;
        else if (key == "client")
            e.text = p.client_name;
        else if (key == "bike")
            e.text = rentalGroupItemsTitle(g);
        else if (key == "point")
            e.text = p.point_name;
        else if (key == "payment")
            e.text = rentalPaymentMethodsText(cash, g);
        else if (key == "status")
            e.text = rentalStatusText(rentalGroupStatusRecord(g), now);
        else if (key == "start")
            e.moment = e.start;
        else if (key == "finish")
            e.moment = known.finish(groups, i);
        else if (key == "sum")
            e.number = rentalGroupKeptAmount(g).roubles();
        if (!e.text.empty()) e.text = normalizedKey(e.text);
        entries.push_back(std::move(e));
    }
    const bool byText = key == "client" || key == "bike" || key == "point" || key == "payment" || key == "status";
    const bool byMoment = key == "start" || key == "finish";
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        int c = 0;
        if (byText)
            c = compareUtf16(a.text, b.text);
        else if (byMoment)
            c = compareMoments(a.moment, b.moment);
        else
            c = a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
        // Only the column's own comparison is flipped. Groups equal in the column go earliest
        // start first in both directions, and those equal there too keep their incoming order
        // through the stable sort.
        if (!ascending) c = -c;
        if (c != 0) return c < 0;
        return compareMoments(a.start, b.start) < 0;
    });
    for (std::size_t i = 0; i < entries.size(); ++i) indexes[i] = entries[i].index;
}

void sortRentalGroups(std::vector<RentalGroup>& groups, const std::string& key, bool ascending,
                      const RentalCashIndex& cash, const Instant& now) {
    std::vector<std::size_t> order(groups.size());
    // Starts from 0, 1, 2 and so on; sorting only permutes these, so each group is moved out
    // exactly once below.
    std::iota(order.begin(), order.end(), std::size_t{0});
    sortRentalGroupIndexes(groups, order, key, ascending, cash, now);
    std::vector<RentalGroup> sorted;
    sorted.reserve(groups.size());
    for (const std::size_t i : order) sorted.push_back(std::move(groups[i]));
    groups = std::move(sorted);
}

// The order of the tests is the priority: annulment hides all else, a non-blank local state hides
// overdue, and overdue hides the stored status.
std::string rentalStatusText(const RentalRecord& record, const Instant& now) {
    if (isRentalAnnulled(record)) {
        std::string reason;
        // The annulment is free-form JSON, so its shape is checked before a member is read;
        // without a reason the word stands alone.
        if (record.annulment && record.annulment->is_object()) {
            reason = trimText(memberString(*record.annulment, "reason_label").value_or(std::string()));
        }
        const std::string word = statusLabel("rental", "annulled", "Аннулирован");
        return reason.empty() ? word : word + " · " + reason;
    }
    if (!trimText(record.local_state).empty()) return statusLabel("common", "queued", "очередь");
    if (isRentalRecordOverdue(record, now)) return statusLabel("rental", "overdue", "просрочен");
    const std::string s = normalizedKey(record.status);
    if (s == "active" || s == "rented") return statusLabel("rental", "active", "активен");
    // "returned" and "finished" are how some records end: closed in Russian.
    if (s == "closed" || s == "completed" || s == "returned" || s == "finished") {
        return statusLabel("rental", "closed", "закрыт");
    }
    if (s == "cancelled" || s == "canceled") return statusLabel("rental", "cancelled", "отменен");
    const std::string raw = trimText(record.status);
    // A status not handled above is looked up as written, with itself as the fallback text, or "-"
    // when blank.
    return statusLabelInDomain("rental", raw, raw.empty() ? "-" : raw);
}

std::string rentalListSummary(std::size_t recordCount, std::size_t busyBikeCount,
                              const std::vector<RentalGroup>& groups, std::size_t shownCount) {
    // Answered before counting, as the active count is not needed for this line.
    if (recordCount == 0 && busyBikeCount > 0) return "активно 0 · занято " + std::to_string(busyBikeCount);
    const auto active = std::count_if(groups.begin(), groups.end(), hasUnfinishedRental);
    return rentalListSummary(recordCount, busyBikeCount, groups.size(), static_cast<std::size_t>(active), shownCount);
}

std::string rentalListSummary(std::size_t recordCount, std::size_t busyBikeCount, std::size_t groupCount,
                              std::size_t activeCount, std::size_t shownCount) {
    if (recordCount == 0 && busyBikeCount > 0) return "активно 0 · занято " + std::to_string(busyBikeCount);
    // The active count covers all groups, not just those shown: 3 shown of 12 with 5 active reads
    // "3 из 12 · активно 5".
    const std::string tail = " · активно " + std::to_string(activeCount);
    if (shownCount == groupCount) return "всего " + std::to_string(groupCount) + tail;
    return std::to_string(shownCount) + " из " + std::to_string(groupCount) + tail;
}

namespace {

template <class Records>
int countBikeOverlaps(const RentalRecord& selected, const Records& rentals) {
    std::optional<Instant> start = parseDateTextLocal(selected.start_time);
    if (!start) start = parseDateTextLocal(selected.created_at);
    // Without a readable start or creation time there is no period to compare, and the count is 0.
    if (!start) return 0;
    std::optional<Instant> end = parseDateTextLocal(selected.end_time);
    if (!end) end = parseDateTextLocal(selected.closed_at);
    // With no readable end the rental is taken to last one hour: a start at 10:00 is checked
    // against 10:00 to 11:00.
    if (!end) end = *start + std::chrono::hours(1);
    const std::string name = normalizedKey(selected.inventory_name);
    int count = 0;
    for (const RentalRecord& other : rentals) {
        if (other.id == selected.id) continue;
        // When both records have a bike id the ids alone decide, even if the names match.
        // Otherwise names are compared, and a blank name matches nothing, so records without any
        // bike data are not taken for the same bike.
        const bool sameBike = selected.inventory_id && other.inventory_id
                                  ? *selected.inventory_id == *other.inventory_id
                                  : !name.empty() && normalizedKey(other.inventory_name) == name;
        if (sameBike && rentalOverlapsPeriod(other, *start, *end)) ++count;
    }
    return count;
}

}  // namespace

int countBikeRentalOverlaps(const RentalRecord& selected, const std::vector<RentalRecord>& rentals) {
    return countBikeOverlaps(selected, rentals);
}

int countBikeRentalOverlaps(const RentalRecord& selected, const RentalRecordList& rentals) {
    return countBikeOverlaps(selected, rentals);
}

std::string selectedBikeOverlapNotice(int count) {
    if (count > 0) return "Найдено пересечений по велосипеду: " + std::to_string(count) + ".";
    return "Пересечений по выбранному велосипеду не найдено.";
}

}  // namespace nurv
