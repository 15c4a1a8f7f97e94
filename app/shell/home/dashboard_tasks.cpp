/*
 * Reads, lists, counts and changes the point tasks held in the entity cache. A change starts in a
 * step function that checks the right and calls the repository; the repository builds the new
 * document from the cached row, raises the revision and passes both to one shared write, which
 * stores the row and queues the event together. Reading goes the other way, from cached payloads
 * through a lenient reader into sorted task records. The repository itself does not check rights,
 * so a caller that skips the step functions must do so.
 */
#include "shell/home/dashboard_tasks.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/task_field_readers.h"
#include "session/access/section_permissions.h"
#include "session/records/login_record.h"
#include "session/records/role_words.h"
#include "sync/outbox/outbox_repository.h"

#include <algorithm>
#include <set>

namespace nurv {
namespace {

const char* const kPointNotSyncedError = "У точки ещё нет серверного идентификатора. Выполните синхронизацию.";
const char* const kAssigneeNotSyncedError =
    "У одного из ответственных ещё нет серверного идентификатора. Выполните синхронизацию.";
const char* const kNoRightError = "Нет права управлять задачами точки.";

// Gives any scalar member as text, so an id stored as the number 7 and one stored as " 7 " both
// read as "7". A fraction or a boolean gives its JSON spelling; a missing member, null, an array
// or an object gives an empty text.
std::string textMember(const Json& payload, const char* key) {
    const Json* value = findMember(payload, key);
    if (value == nullptr || value->is_null()) return {};
    if (value->is_string()) return trimText(value->get<std::string>());
    if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
    if (value->is_number() || value->is_boolean()) return trimText(value->dump());
    return {};
}

// Trimmed, no empty entries, no repeats, order kept.
std::vector<std::string> distinctTexts(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string& text : texts) {
        std::string t = trimText(text);
        // The set takes a copy of the text before it is moved into the result. For example {" a ",
        // "a", ""} gives {"a"}.
        if (!t.empty() && seen.insert(t).second) out.push_back(std::move(t));
    }
    return out;
}

// The ids or names of the list member, else of the single member.
std::vector<std::string> textList(const Json& payload, const char* listKey, const char* singleKey) {
    return readDistinctTexts(findMember(payload, listKey), findMember(payload, singleKey));
}

// An absent link is stored as JSON null rather than as an empty string; textMember reads both back
// as empty.
Json nullable(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

void requireRight(const LoginRecord* login) {
    if (!canManageDashboardTasks(login)) throw StateError(kNoRightError);
}

}  // namespace

// Does not refuse a payload for missing fields: texts stay empty and the type stays "other".
// Whether the result is usable is for the caller to decide, as the listing does with the id and
// title.
DashboardTask readDashboardTask(const Json& payload, const Clock& clock) {
    DashboardTask task;
    task.id = textMember(payload, "id");
    task.title = textMember(payload, "title");
    if (const std::string type = textMember(payload, "task_type"); !type.empty()) task.task_type = type;
    task.point_id = textMember(payload, "point_id");
    task.point_name = textMember(payload, "point_name");
    task.responsible_employee_ids = textList(payload, "responsible_employee_ids", "responsible_employee_id");
    task.responsible_names = textList(payload, "responsible_names", "responsible_name");
    task.source_entity_type = textMember(payload, "source_entity_type");
    task.source_entity_id = textMember(payload, "source_entity_id");
    const std::optional<Instant> due = Instant::parseIso8601(textMember(payload, "due_at"));
    // Without a readable deadline the task takes the clock's time at this reading, so its due
    // time, and with it its place in the list, can differ from one reading to the next.
    task.due_at = (due ? *due : clock.now()).toLocal();
    // Completed means the boolean true, the number 1 or the text "1". Anything else, the text
    // "true" included, counts as open.
    const Json* done = findMember(payload, "is_completed");
    task.is_completed =
        done != nullptr && ((done->is_boolean() && done->get<bool>()) || textMember(payload, "is_completed") == "1");
    task.revision = readIntegerOrOne(findMember(payload, "revision"));
    return task;
}

// Without a login there is no right. An administrator role decides at once; for others the
// inventory permission must exist and carry both access and edit, so edit without access is not
// enough.
bool canManageDashboardTasks(const LoginRecord* login) {
    if (login == nullptr) return false;
    if (isAdministratorRoleName(login->role)) return true;
    const std::optional<SectionPermission> inventory = parseSectionPermissions(login->permissions).find("inventory");
    return inventory && inventory->access && inventory->edit;
}

DashboardTaskRepository::DashboardTaskRepository(EntityCacheStore& cache, OutboxRepository& outbox, IdGenerator newId,
                                                 Clock& clock)
    : cache_(cache), outbox_(outbox), newId_(std::move(newId)), clock_(clock) {}

std::vector<DashboardTask> DashboardTaskRepository::listDashboardTasks(const std::optional<RentalPoint>& point) {
    EntityCacheQuery query;
    // A missing point and a point without an external id both give an empty id here, and the query
    // then covers all points.
    const std::string pointId = point ? trimText(point->external_id.value_or(std::string())) : std::string();
    query.pointId = pointId;
    std::vector<DashboardTask> tasks;
    for (const CachedEntityRecord& row : cache_.queryEntityCacheRows(kDashboardTaskEntityType, query)) {
        // A deleted task keeps its row, marked by the operation, so it has to be skipped here.
        // Rows without an id or title are left out too, and openTaskCount, which counts this list,
        // does not see them either.
        if (row.operation == "delete") continue;
        DashboardTask task = readDashboardTask(row.payload, clock_);
        if (task.id.empty() || task.title.empty()) continue;
        tasks.push_back(std::move(task));
    }
    // Deadlines are compared within one completion group only: an open task due on the 20th stands
    // before a completed one due on the 5th. Tasks with equal deadlines keep the order of the
    // cache query.
    std::stable_sort(tasks.begin(), tasks.end(), [](const DashboardTask& a, const DashboardTask& b) {
        if (a.is_completed != b.is_completed) return !a.is_completed;
        return a.due_at < b.due_at;
    });
    return tasks;
}

int DashboardTaskRepository::openTaskCount(const std::optional<RentalPoint>& point) {
    // The generation before the rows: a write between the two moves it past
    // the kept count.
    const std::int64_t generation = cache_.reportSourceGeneration();
    const std::string pointId = point ? trimText(point->external_id.value_or(std::string())) : std::string();
    // The kept count serves only for the same point and the same positive generation. With a count
    // kept at generation 12, a call at 12 returns it and a call at 13 reads the rows again. A
    // generation of zero never matches, so every call counts.
    if (generation > 0 && openCount_ && openCount_->generation == generation && openCount_->pointId == pointId)
        return openCount_->count;
    const std::vector<DashboardTask> tasks = listDashboardTasks(point);
    const int count = static_cast<int>(
        std::count_if(tasks.begin(), tasks.end(), [](const DashboardTask& task) { return !task.is_completed; }));
    openCount_ = OpenCount{generation, pointId, count};
    return count;
}

// Both checks of the input stand before the first write, so a refused save leaves cache and queue
// untouched. The caller is expected to have checked the right.
std::string DashboardTaskRepository::saveDashboardTask(const Instant& dueAt, const RentalPoint& point,
                                                       const std::vector<EmployeeRecord>& assignees,
                                                       const std::string& taskType, const std::string& title,
                                                       const std::optional<DashboardTask>& existing,
                                                       std::optional<bool> completed, const std::string& sourceType,
                                                       const std::string& sourceId) {
    const std::string pointId = trimText(point.external_id.value_or(std::string()));
    if (pointId.empty()) throw StateError(kPointNotSyncedError);
    std::vector<std::string> refs;
    std::vector<std::string> names;
    for (const EmployeeRecord& e : assignees) {
        refs.push_back(e.local_ref.value_or(std::string()));
        names.push_back(e.name);
    }
    refs = distinctTexts(refs);
    // Blank and repeated references are gone by now, so a shorter list shows that an assignee
    // brought no reference of its own. For two assignees with "a" and an empty reference the list
    // is {"a"}, 1 is less than 2, and nothing is saved. An empty list of assignees is refused as
    // well.
    if (refs.empty() || refs.size() < assignees.size()) throw StateError(kAssigneeNotSyncedError);

    const std::string id = existing ? existing->id : newId_();
    const std::optional<CachedEntityRecord> row = cache_.findCachedEntityById(kDashboardTaskEntityType, id);
    // A row marked as deleted counts as no row: the task starts again at revision 1 with a new
    // creation time. A live row at revision 4 gives 5.
    const bool isNew = !row || row->operation == "delete";
    const std::int64_t revision = isNew ? 1 : row->revision + 1;
    const std::string now = clock_.now().toUtc().toIso8601();
    const bool done = completed.value_or(false);

    // Starting from the stored document keeps members this code does not know; only the fields set
    // below are replaced.
    Json payload = row && row->payload.is_object() ? row->payload : Json::object();
    payload["id"] = id;
    payload["title"] = trimText(title);
    payload["task_type"] = trimText(taskType);
    payload["point_id"] = pointId;
    payload["point_name"] = trimText(point.name);
    payload["responsible_employee_ids"] = refs;
    // Names are made distinct apart from the ids. Two assignees with the same name leave two ids
    // and one name, so the lists must not be matched by position.
    payload["responsible_names"] = distinctTexts(names);
    // A blank source argument means "not given": an existing task keeps its link, a new one gets
    // null. Type and id are decided separately, and blank arguments cannot remove a link.
    const std::string type =
        trimText(sourceType).empty() && existing ? existing->source_entity_type : trimText(sourceType);
    const std::string source = trimText(sourceId).empty() && existing ? existing->source_entity_id : trimText(sourceId);
    payload["source_entity_type"] = nullable(type);
    payload["source_entity_id"] = nullable(source);
    payload["due_at"] = dueAt.toUtc().toIso8601();
    payload["is_completed"] = done;
    payload["completed_at"] = done ? Json(now) : Json(nullptr);
    // An update keeps the stored creation time; where the row has none, the present time fills the
    // gap.
    std::string created = isNew ? now : textMember(row->payload, "created_at");
    payload["created_at"] = created.empty() ? now : created;
    payload["updated_at"] = now;
    payload["revision"] = revision;
    writeChange(id, payload, payload, revision, "upsert", now);
    return id;
}

// Takes only the id from the passed task. The document and the revision come from the cached row,
// so an outdated copy on the screen cannot bring back old titles or deadlines.
void DashboardTaskRepository::setDashboardTaskDone(const DashboardTask& task, bool completed) {
    const std::optional<CachedEntityRecord> row = cache_.findCachedEntityById(kDashboardTaskEntityType, task.id);
    if (!row || row->operation == "delete" || !row->payload.is_object()) {
        throw StateError("Задача не найдена в локальном кэше. Выполните синхронизацию.");
    }
    // The same checks as a save of the stored task, before anything is written.
    if (textMember(row->payload, "point_id").empty()) throw StateError(kPointNotSyncedError);
    if (textList(row->payload, "responsible_employee_ids", "responsible_employee_id").empty()) {
        throw StateError(kAssigneeNotSyncedError);
    }
    const std::string now = clock_.now().toUtc().toIso8601();
    const std::int64_t revision = row->revision + 1;
    Json payload = row->payload;
    payload["is_completed"] = completed;
    payload["completed_at"] = completed ? Json(now) : Json(nullptr);
    payload["updated_at"] = now;
    payload["revision"] = revision;
    writeChange(task.id, payload, payload, revision, "upsert", now);
}

// Works without a cached row as well: the revision then continues from the passed task. The row
// keeps its whole document beside the delete mark, while the queued event carries the id alone.
void DashboardTaskRepository::deleteDashboardTask(const DashboardTask& task) {
    const std::optional<CachedEntityRecord> row = cache_.findCachedEntityById(kDashboardTaskEntityType, task.id);
    const std::int64_t revision = (row ? row->revision : task.revision) + 1;
    const std::string now = clock_.now().toUtc().toIso8601();
    Json stored = Json{{"id", task.id}};
    if (row && row->payload.is_object()) {
        for (auto it = row->payload.begin(); it != row->payload.end(); ++it) stored[it.key()] = it.value();
    }
    writeChange(task.id, stored, Json{{"id", task.id}}, revision, "delete", now);
}

// The single place where tasks are written. Cache row and event must go through the same
// transaction handle, or a failure between them could leave a change that is never sent, or an
// event for a change not stored. With coalescing off and a fresh event id, each change is queued
// as an event of its own.
void DashboardTaskRepository::writeChange(const std::string& id, const Json& cachePayload, const Json& eventPayload,
                                          std::int64_t revision, const std::string& operation, const std::string& now) {
    const std::string eventId = newId_();
    OutboxEnqueueOptions options;
    options.coalesce = false;
    options.operation = operation;
    cache_.runEntityCacheTransaction([&](SqliteDatabase& db) {
        cache_.upsertEntityCacheRow(db, now, id, kDashboardTaskEntityType, cachePayload, revision, operation);
        outbox_.enqueueOutboxEvent(db, id, kDashboardTaskEntityType, eventId, eventPayload, revision, options);
    });
}

// The right is checked before the repository is called, as in the two steps below; a refusal is
// thrown as a StateError for the caller to show. With no existing task passed, the save makes a
// new id.
std::string addDashboardTaskStep(const LoginRecord* login, DashboardTaskRepository& repository,
                                 const NewTaskRequest& request) {
    requireRight(login);
    repository.saveDashboardTask(request.dueAt, request.point, {request.assignee}, request.taskType, request.title);
    return "Задача добавлена и поставлена в очередь синхронизации";
}

// The new state is the opposite of the passed copy, not of the cached row. The copy is not changed
// by the call, so the notice reads the old state: a task that was completed is reported as opened
// again.
std::string toggleDashboardTaskStep(const LoginRecord* login, DashboardTaskRepository& repository,
                                    const DashboardTask& task) {
    requireRight(login);
    repository.setDashboardTaskDone(task, !task.is_completed);
    return task.is_completed ? "Задача снова открыта" : "Задача отмечена выполненной";
}

// The notice is returned only after the write has gone through; an exception from the repository
// passes to the caller instead.
std::string deleteDashboardTaskStep(const LoginRecord* login, DashboardTaskRepository& repository,
                                    const DashboardTask& task) {
    requireRight(login);
    repository.deleteDashboardTask(task);
    return "Задача удалена";
}

}  // namespace nurv
