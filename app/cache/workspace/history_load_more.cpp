/*
 * Appends one further page of history to the workspace lists, once for repairs and once for
 * rentals. Both loaders take the same path: check the flags, remember the list generation and the
 * point, raise the loading flag, read the page behind the stored cursor, then write rows, cursor
 * and has-more flag back if generation and point still match. The lists belong to the shell and
 * are changed in place, so the generation number shows whether they are still the ones the load
 * began with. The key functions decide which loaded rows a rental page overwrites.
 */
#include "cache/workspace/history_load_more.h"

#include "cache/lists/catalog_repair_scope_refresh.h"
#include "cache/lists/rental_timelines.h"
#include "cache/lists/rentals_scope_refresh.h"
#include "cache/lists/repair_timelines.h"
#include "cache/records/repair_duplicates.h"
#include "cache/workspace/merge_by_key.h"
#include "core/base/exception_text.h"
#include "core/base/text.h"
#include "core/errors/state_refusal_text.h"

#include <exception>
#include <map>
#include <set>
#include <utility>

namespace nurv {

namespace {

std::string historyLoadMoreTrimmedOr(const std::optional<std::string>& text) {
    return text ? trimText(*text) : std::string();
}

// Taken before a page is read and compared afterwards. The point is kept as its key text, so two
// reads of the same point compare equal by that text.
struct HistoryGuard {
    std::int64_t generation;
    std::string pointKey;
};

// The open check comes first, so the lists and the point of a closed shell are not asked for.
bool stillCurrent(WorkspaceListsShell& shell, const HistoryGuard& guard) {
    return shell.isShellOpen() && shell.workspaceLists().historyGeneration == guard.generation &&
           nameOrCodeOfPoint(shell.scopedPointOfWorkspace()) == guard.pointKey;
}

}  // namespace

std::set<std::string> distinctNonEmptyNames(const std::vector<std::optional<std::string>>& names) {
    std::set<std::string> distinct;
    for (const std::optional<std::string>& name : names) {
        // An absent name and a blank one both become empty text here and are skipped; "g1" and "
        // g1 " end as one entry.
        std::string trimmed = historyLoadMoreTrimmedOr(name);
        if (!trimmed.empty()) distinct.insert(std::move(trimmed));
    }
    return distinct;
}

std::string rentalHistoryKey(const RentalRecord& rental) {
    const std::string group = historyLoadMoreTrimmedOr(rental.group_id);
    const std::string item = historyLoadMoreTrimmedOr(rental.local_rental_item_id);
    // One part is enough: group "g1" without an item gives "g1|", so rows of that group without
    // item ids share a key and the last one stays.
    if (!group.empty() || !item.empty()) return group + "|" + item;
    return std::to_string(rental.id) + "|" + std::to_string(rental.inventory_id.value_or(0)) + "|" +
           rental.start_time.value_or("");
}

std::string rentalIncomeMergeKey(const CashIncomeRecord& income) {
    const std::string local = historyLoadMoreTrimmedOr(income.local_income_id);
    if (!local.empty()) return local;
    // The prefix keeps a numeric id apart from a local id made of the same digits; id 12 without
    // an entity gives "legacy:12||".
    return "legacy:" + std::to_string(income.id) + "|" + income.entity_type.value_or("") + "|" +
           income.entity_id.value_or("");
}

std::vector<CashIncomeRecord> mergeRentalIncomes(const std::vector<CashIncomeRecord>& loaded,
                                                 const std::vector<CashIncomeRecord>& added) {
    // Loaded a, b and added b, c give a, the new b, c: known incomes keep their place and new ones
    // go to the end.
    return mergeByKey(loaded, added, rentalIncomeMergeKey);
}

void loadNextRepairHistoryPage(WorkspaceListsShell& shell, const EntityCacheListReader& reader) {
    WorkspaceLists& lists = shell.workspaceLists();
    // The loading flag stops a second call from reading the same cursor again while a page is
    // under way.
    if (!shell.usesNextBackend() || lists.loadingMoreRepairHistory || !lists.hasMoreRepairHistory) return;
    // Without a cursor there is no place to continue from. Clearing the flag makes the next call
    // return silently at the check above.
    if (!lists.repairHistoryCursor) {
        lists.hasMoreRepairHistory = false;
        shell.showStatusNotice("История ремонтов уже загружена полностью");
        return;
    }
    const std::optional<RentalPoint> point = shell.scopedPointOfWorkspace();
    const HistoryGuard guard{lists.historyGeneration, nameOrCodeOfPoint(point)};
    const std::optional<RepairTimelineCursor> cursor = lists.repairHistoryCursor;
    lists.loadingMoreRepairHistory = true;
    std::exception_ptr failure;
    try {
        EntityQueryMemo memo = reader.newMemo();
        const RepairTimelinePage page = loadTerminalRepairTimelinePage(reader, point, &memo, cursor);
        // Nothing is written before this check, so a page for a replaced list or another point
        // leaves the lists as they are.
        if (stillCurrent(shell, guard)) {
            std::vector<RepairRecord> all = lists.repairs;
            all.insert(all.end(), page.items.begin(), page.items.end());
            // The loaded rows and the page are collapsed together, which also finds duplicates
            // that lie on two different pages.
            lists.repairs = collapseDuplicateRepairRecords(all);
            // The cursor moves only after the rows are in; a page that failed to load is read
            // again from the old cursor on the next call.
            lists.repairHistoryCursor = page.nextCursor;
            lists.hasMoreRepairHistory = page.hasMore;
            // The list has just been replaced, so the selection is looked up again in the new one.
            lists.selectedRepair = findRepairInList(shell, lists.selectedRepair);
            shell.showStatusNotice(page.hasMore ? "Загружена следующая страница истории ремонтов"
                                                : "История ремонтов загружена полностью");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure that belongs to a former list or point is dropped without a notice.
    if (failure && stillCurrent(shell, guard)) {
        shell.showStatusNotice("Не удалось догрузить ремонты: " +
                               personRefusalShown(failure, "history:more repairs", debugLogOf(shell)));
    }
    // The point is left out of this check on purpose: after a point switch within the same
    // generation the flag must still fall, or the first check would block every later load. Under
    // another generation the flag is not touched.
    if (shell.isShellOpen() && shell.workspaceLists().historyGeneration == guard.generation) {
        shell.workspaceLists().loadingMoreRepairHistory = false;
    }
}

void loadNextRentalHistoryPage(WorkspaceListsShell& shell, const EntityCacheListReader& reader) {
    WorkspaceLists& lists = shell.workspaceLists();
    if (!shell.usesNextBackend() || lists.loadingMoreRentalHistory || !lists.hasMoreRentalHistory) return;
    if (!lists.rentalHistoryCursor) {
        lists.hasMoreRentalHistory = false;
        shell.showStatusNotice("История прокатов уже загружена полностью");
        return;
    }
    const std::optional<RentalPoint> point = shell.scopedPointOfWorkspace();
    const HistoryGuard guard{lists.historyGeneration, nameOrCodeOfPoint(point)};
    const std::optional<RentalTimelineCursor> cursor = lists.rentalHistoryCursor;
    lists.loadingMoreRentalHistory = true;
    std::exception_ptr failure;
    try {
        EntityQueryMemo memo = reader.newMemo();
        const RentalTimelinePage page = loadTerminalRentalTimelinePage(reader, point, &memo, cursor);
        if (stillCurrent(shell, guard)) {
            std::vector<std::optional<std::string>> groups;
            for (const RentalRecord& rental : page.items) groups.push_back(rental.group_id);
            // Incomes are fetched for the groups of this page alone, and before any list is
            // changed: if this throws, rentals and cursor both stay at the previous page.
            const std::vector<CashIncomeRecord> incomes =
                shell.listRentalIncomeOperations(distinctNonEmptyNames(groups), lists.rentalPointMap);
            // Checked a second time because the income lookup lies between the first check and the
            // writes.
            if (stillCurrent(shell, guard)) {
                lists.rentalList = mergeByKey(lists.rentalList, page.items, rentalHistoryKey);
                lists.rentalIncomes = mergeRentalIncomes(lists.rentalIncomes, incomes);
                lists.rentalHistoryCursor = page.nextCursor;
                lists.hasMoreRentalHistory = page.hasMore;
                lists.selectedRental = findRentalInList(shell, lists.selectedRental);
                shell.showStatusNotice(page.hasMore ? "Загружена следующая страница истории прокатов"
                                                    : "История прокатов загружена полностью");
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && stillCurrent(shell, guard)) {
        shell.showStatusNotice("Не удалось догрузить прокаты: " +
                               personRefusalShown(failure, "history:more rentals", debugLogOf(shell)));
    }
    // As for repairs, the flag falls even when the point has changed, as long as the generation is
    // the same.
    if (shell.isShellOpen() && shell.workspaceLists().historyGeneration == guard.generation) {
        shell.workspaceLists().loadingMoreRentalHistory = false;
    }
}

}  // namespace nurv
