/*
 * Builds the work desk's lists from cached records and formats the texts of its rows. The scope is
 * settled first: the role and the selected point decide the visible points, whose normalized names
 * and ids then filter rentals, repairs, tasks, shifts and parts. Administrators see everyone's
 * rows at those points, while other users are mostly limited to their own. Repairs go through one
 * selection routine used both for the full model and for cutting a repair list down beforehand, so
 * the two agree. The current time is passed in, which makes the results depend on the arguments
 * alone, apart from the local time zone.
 */
#include "shell/home/work_desk_model.h"

#include "cache/lists/cached_rental_tests.h"
#include "cache/records/repair_order_open.h"
#include "core/base/text.h"
#include "rentals/operations/rules/rental_durations.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>

namespace nurv {
namespace {

std::string workDeskModelTwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// Only the time is padded: 5 March, 9:07 reads "5.3 09:07".
std::string dayMonthTime(const Instant& moment) {
    const CalendarFields f = moment.toLocal().fields();
    return std::to_string(f.day) + "." + std::to_string(f.month) + " " + workDeskModelTwoDigits(f.hour) + ":" +
           workDeskModelTwoDigits(f.minute);
}

Instant startOfTomorrow(const Instant& now) {
    CalendarFields f = now.toLocal().fields();
    // Stepping 24 hours from midday instead of midnight stays on the next calendar day even when a
    // clock change makes the day 23 or 25 hours long: noon then lands on 11:00 or 13:00 tomorrow,
    // and clearing the time gives tomorrow's midnight.
    f.hour = 12;
    f.minute = f.second = f.microsecond = 0;
    const Instant midday = Instant::fromLocalFields(f).value_or(now.toLocal());
    CalendarFields next = (midday + std::chrono::hours(24)).toLocal().fields();
    next.hour = next.minute = next.second = next.microsecond = 0;
    return Instant::fromLocalFields(next).value_or(midday + std::chrono::hours(12));
}

bool isWord(const std::string& value, std::initializer_list<const char*> words) {
    // Only the value is normalized, so the listed words must already be in normalized form to
    // match.
    const std::string key = normalizedKey(value);
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return key == w; });
}

// Sort key for rental groups without a readable return time, which places them after the dated
// ones.
const Instant kFarFuture = *Instant::fromLocalFields(CalendarFields{9999, 1, 1, 0, 0, 0, 0});

// Who the desk is for and the points it shows.
void fillDeskScope(const WorkDeskInputs& in, WorkDeskModel& m) {
    m.administrator = in.login && isAdministratorRoleName(in.login->role);
    // Without a selected point an administrator gets all points and anyone else gets none, which
    // leaves their point-filtered lists empty.
    if (!in.point) {
        if (m.administrator) m.visiblePoints = in.points;
    } else {
        for (const RentalPoint& p : in.points) {
            if (p.id == in.point->id) m.visiblePoints.push_back(p);
        }
    }
    for (const RentalPoint& p : m.visiblePoints) {
        m.visiblePointNames.insert(normalizedKey(p.name));
        const std::string id = normalizedKey(p.external_id.value_or(std::string()));
        // Blank ids are left out so that points lacking an external id cannot match one another.
        if (!id.empty()) m.visiblePointIds.insert(id);
    }
}

// The desk's repair rows among `repairs`, in one pass and without a copy:
// the oldest open ones (by creation, ties in list order, as a stable sort
// puts them) and the first awaiting payment, of the user at the visible
// points.
struct DeskRepairPicks {
    // Both lists point into the vector passed to pickDeskRepairs, so they are valid only while it
    // lives and is not modified.
    std::vector<const RepairRecord*> open;
    std::vector<const RepairRecord*> awaiting;
};

DeskRepairPicks pickDeskRepairs(const WorkDeskInputs& in, const WorkDeskModel& m,
                                const std::vector<RepairRecord>& repairs) {
    DeskRepairPicks picks;
    if (!in.showRepairs) return picks;
    const auto createdAt = [](const RepairRecord* r) -> std::string_view {
        return r->created_at ? std::string_view(*r->created_at) : std::string_view();
    };
    const auto earlier = [&](const RepairRecord* a, const RepairRecord* b) {
        // Creation times are compared as text, and a missing one counts as empty and therefore
        // sorts as the oldest.
        return compareUtf16(createdAt(a), createdAt(b)) < 0;
    };
    for (const RepairRecord& r : repairs) {
        if (m.visiblePointNames.count(normalizedKey(r.point_name)) == 0) continue;
        if (!m.administrator && (!in.employee || r.employee_id != in.employee->id)) continue;
        // Once the list is full, only a repair strictly older than its last entry gets in, so a
        // tie keeps the one listed first. The limit must be at least one, since back() is read as
        // soon as the size reaches it.
        if (isRepairOrderOpen(r) && (picks.open.size() < kWorkDeskOpenRepairRows || earlier(&r, picks.open.back()))) {
            // Inserting after equal entries preserves list order. With a limit of 2 and creation
            // texts "03", "01", "02", the list goes 03, then 01 03, then 01 02 03, and the last is
            // dropped to leave 01 02.
            picks.open.insert(std::upper_bound(picks.open.begin(), picks.open.end(), &r, earlier), &r);
            if (picks.open.size() > kWorkDeskOpenRepairRows) picks.open.pop_back();
        }
        if (picks.awaiting.size() < kWorkDeskAwaitingPaymentRows &&
            isWord(r.status, {"ready", "repair_ready", "issued", "выдан"}) &&
            !isWord(r.payment_status, {"paid", "оплачено", "оплачен"}) && r.price > r.paid_amount) {
            picks.awaiting.push_back(&r);
        }
    }
    return picks;
}

}  // namespace

std::vector<RepairRecord> workDeskRepairsOf(const WorkDeskInputs& inputs, const std::vector<RepairRecord>& repairs) {
    WorkDeskModel scope;
    fillDeskScope(inputs, scope);
    const DeskRepairPicks picks = pickDeskRepairs(inputs, scope, repairs);
    std::vector<const RepairRecord*> shown = picks.open;
    // A repair can be in both picks, so the joined list may hold it twice until the sort and
    // unique below. Keeping list order matters: with the same scope, buildWorkDeskModel makes the
    // same picks from this reduced list as from the full one, ties included.
    shown.insert(shown.end(), picks.awaiting.begin(), picks.awaiting.end());
    // In list order, each once: pointers into one vector order as its items.
    std::sort(shown.begin(), shown.end(), std::less<>());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    std::vector<RepairRecord> rows;
    rows.reserve(shown.size());
    for (const RepairRecord* r : shown) rows.push_back(*r);
    return rows;
}

WorkDeskModel buildWorkDeskModel(const WorkDeskInputs& in, const Instant& now) {
    WorkDeskModel m;
    fillDeskScope(in, m);
    const auto atVisiblePoint = [&](const std::string& name) {
        return m.visiblePointNames.count(normalizedKey(name)) > 0;
    };

    if (in.showRentals) {
        // Maps a group key to an index, not a pointer, because the vector of groups may reallocate
        // as it grows. The indexes are no longer valid after the sort below.
        std::map<std::string, std::size_t> positions;
        for (const RentalRecord& r : in.rentals) {
            if (isRentalFinished(r) || !atVisiblePoint(r.point_name)) continue;
            const std::string group = trimText(r.group_id.value_or(std::string()));
            // A rental without a group id forms a group of its own. The prefixes keep rental 7
            // ("item:7") apart from group "7" ("group:7"), and the point name separates equal
            // group ids at different points.
            const std::string key =
                normalizedKey(r.point_name) + ":" + (group.empty() ? "item:" + std::to_string(r.id) : "group:" + group);
            const auto [it, added] = positions.emplace(key, m.rentalGroups.size());
            if (added) m.rentalGroups.emplace_back();
            RentalReturnGroup& g = m.rentalGroups[it->second];
            g.items.push_back(r);
            if (std::optional<Instant> end = parseDateTextLocal(r.end_time)) {
                // The group is due when its earliest item is; an end time that cannot be parsed is
                // ignored.
                if (!g.returnAt || *end < *g.returnAt) g.returnAt = end->toLocal();
            }
        }
        std::stable_sort(m.rentalGroups.begin(), m.rentalGroups.end(), [](const auto& a, const auto& b) {
            return a.returnAt.value_or(kFarFuture) < b.returnAt.value_or(kFarFuture);
        });
        const Instant hourLater = now + std::chrono::hours(1);
        for (const RentalReturnGroup& g : m.rentalGroups) {
            if (!g.returnAt) continue;
            // At 12:00 a group due 11:59 is overdue, those due 12:00 and 13:00 fall within the
            // hour, and one due 13:01 is in neither list. Both lists inherit the sorted order.
            if (*g.returnAt < now)
                m.overdueGroups.push_back(g);
            else if (*g.returnAt <= hourLater)
                m.dueWithinHour.push_back(g);
        }
    }

    const DeskRepairPicks picks = pickDeskRepairs(in, m, in.repairs);
    for (const RepairRecord* r : picks.open) m.openRepairs.push_back(*r);
    for (const RepairRecord* r : picks.awaiting) m.awaitingPayment.push_back(*r);

    const Instant tomorrow = startOfTomorrow(now);
    for (const DashboardTask& t : in.tasks) {
        // There is no lower bound, so unfinished tasks from earlier days stay on the desk.
        if (t.is_completed || !(t.due_at < tomorrow)) continue;
        // A task's point id takes precedence; the name is consulted only when the id is empty.
        const bool visible =
            !t.point_id.empty() ? m.visiblePointIds.count(normalizedKey(t.point_id)) > 0 : atVisiblePoint(t.point_name);
        if (!visible) continue;
        // A task naming no responsible employees is shown to everyone who sees its point.
        // Otherwise the user must be listed, either by numeric id or by local reference.
        if (!m.administrator && !t.responsible_employee_ids.empty()) {
            if (!in.employee) continue;
            const std::string numeric = std::to_string(in.employee->id);
            const std::string ref = normalizedKey(in.employee->local_ref.value_or(std::string()));
            const bool mine = std::any_of(t.responsible_employee_ids.begin(), t.responsible_employee_ids.end(),
                                          [&](const std::string& id) {
                                              const std::string key = toLowerText(id);
                                              // The emptiness test stops an employee without a
                                              // local reference from matching a blank entry.
                                              return key == numeric || (!ref.empty() && key == ref);
                                          });
            if (!mine) continue;
        }
        m.shiftTasks.push_back(t);
    }
    std::stable_sort(m.shiftTasks.begin(), m.shiftTasks.end(),
                     [](const DashboardTask& a, const DashboardTask& b) { return a.due_at < b.due_at; });

    for (const EmployeeShiftRecord& s : in.shifts) {
        if (normalizedKey(s.status) != "active" || !atVisiblePoint(s.point_name)) continue;
        if (!m.administrator && (!in.employee || s.employee_id != in.employee->id)) continue;
        m.openShifts.push_back(s);
    }
    for (const PartStockRecord& part : in.partStock) {
        // Takes the first eight matches in list order, not the eight lowest quantities.
        if (m.lowStock.size() >= 8) break;
        if (atVisiblePoint(part.point_name) && part.quantity <= 2) m.lowStock.push_back(part);
    }
    return m;
}

std::string workDeskIdentityKey(const WorkDeskInputs& inputs, std::int64_t loginGeneration) {
    // A missing login or point leaves its place empty but keeps the colons: login 5, generation 2
    // and no point give "shift-home:5:2:".
    return "shift-home:" + (inputs.login ? std::to_string(inputs.login->id) : std::string()) + ":" +
           std::to_string(loginGeneration) + ":" + (inputs.point ? std::to_string(inputs.point->id) : std::string());
}

std::string overdueGroupTitle(const RentalReturnGroup& group, const Instant& now) {
    // Whole minutes are truncated, so 90 seconds late reads as 1. The clamp below shows 0 for a
    // group that is not yet due.
    const auto minutes =
        group.returnAt ? std::chrono::duration_cast<std::chrono::minutes>(now - *group.returnAt).count() : 0;
    // The group must have at least one item, as those from buildWorkDeskModel do; its first item
    // supplies the client name.
    return "Просрочен на " + std::to_string(std::max<std::int64_t>(0, minutes)) + " мин. · " +
           group.items.front().client_name;
}

std::string dueSoonGroupTitle(const RentalReturnGroup& group) {
    std::string time = "--:--";
    if (group.returnAt) {
        const CalendarFields f = group.returnAt->toLocal().fields();
        time = workDeskModelTwoDigits(f.hour) + ":" + workDeskModelTwoDigits(f.minute);
    }
    return time + " · " + group.items.front().client_name;
}

std::string rentalGroupDeskSubtitle(const RentalReturnGroup& group) {
    // One item with a held, positive deposit is enough to mark the whole group.
    const bool deposit = std::any_of(group.items.begin(), group.items.end(), [](const RentalRecord& r) {
        return normalizedKey(r.deposit_status) == "held" && r.deposit_amount.isPositive();
    });
    return std::to_string(group.items.size()) + " вел. · " + group.items.front().point_name +
           (deposit ? " · есть залог" : "");
}

std::string workDeskSyncLine(const std::optional<Instant>& lastSync) {
    if (!lastSync) return "Время последней синхронизации неизвестно. Показаны локальные данные.";
    return "Последняя синхронизация: " + dayMonthTime(*lastSync) + ". Показаны локальные данные.";
}

std::string shiftTaskSubtitle(const DashboardTask& task) { return task.point_name + " · " + dayMonthTime(task.due_at); }

}  // namespace nurv
