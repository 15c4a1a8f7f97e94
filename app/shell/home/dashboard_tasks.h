#pragma once
// Point tasks: short to-dos of a rental point kept as `dashboard_tasks`
// rows of the entity cache. Every change writes the cache row and queues
// one outbox event of its own in the same transaction, so tasks work
// offline. Changing tasks needs the right to manage them; a refusal is a
// state error and writes nothing.

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class EntityCacheStore;
class OutboxRepository;
struct LoginRecord;

inline constexpr const char* kDashboardTaskEntityType = "dashboard_tasks";

struct DashboardTask {
    std::string id;
    std::string title;
    std::string task_type = "other";
    std::string point_id;
    std::string point_name;
    std::vector<std::string> responsible_employee_ids;
    std::vector<std::string> responsible_names;
    std::string source_entity_type;
    std::string source_entity_id;
    Instant due_at;  // local
    bool is_completed = false;
    std::int64_t revision = 1;
};

struct TaskTypeChoice {
    const char* value;
    const char* label;
};
inline constexpr TaskTypeChoice kTaskTypeChoices[] = {{"repair", "Починить / обслужить"},
                                                      {"stock", "Внести остатки"},
                                                      {"inventory", "Инвентаризация"},
                                                      {"other", "Другое по точке"}};

// Reads a stored payload leniently; a missing or unreadable deadline is now.
DashboardTask readDashboardTask(const Json& payload, const Clock& clock = Clock::system());

// An administrator role word, or the edit right of the inventory section
// where that section can be viewed.
bool canManageDashboardTasks(const LoginRecord* login);

class DashboardTaskRepository {
public:
    using IdGenerator = std::function<std::string()>;

    DashboardTaskRepository(EntityCacheStore& cache, OutboxRepository& outbox, IdGenerator newId,
                            Clock& clock = Clock::system());

    // Live tasks of the point's external id (all points without one), open
    // before completed, each group earliest deadline first.
    std::vector<DashboardTask> listDashboardTasks(const std::optional<RentalPoint>& point);
    // How many of them are not completed. Counted again only when a row of
    // the cache was written since the last count (the cache's change
    // generation moved) or for another point: the frame asks at every
    // render. Counted every time while the cache keeps no generation.
    int openTaskCount(const std::optional<RentalPoint>& point);

    // Creates a task, or changes `existing`; returns its id.
    std::string saveDashboardTask(const Instant& dueAt, const RentalPoint& point,
                                  const std::vector<EmployeeRecord>& assignees, const std::string& taskType,
                                  const std::string& title, const std::optional<DashboardTask>& existing = std::nullopt,
                                  std::optional<bool> completed = std::nullopt, const std::string& sourceType = {},
                                  const std::string& sourceId = {});

    // Marks the stored task done or open again: only is_completed,
    // completed_at, updated_at and revision of the stored document change.
    void setDashboardTaskDone(const DashboardTask& task, bool completed);

    void deleteDashboardTask(const DashboardTask& task);

private:
    void writeChange(const std::string& id, const Json& cachePayload, const Json& eventPayload, std::int64_t revision,
                     const std::string& operation, const std::string& now);

    struct OpenCount {
        std::int64_t generation = 0;
        std::string pointId;
        int count = 0;
    };

    EntityCacheStore& cache_;
    OutboxRepository& outbox_;
    IdGenerator newId_;
    Clock& clock_;
    std::optional<OpenCount> openCount_;
};

// What the task controls send to the repository, checked for the right
// first; each returns the notice to post.
struct NewTaskRequest {
    std::string title;
    std::string taskType = "other";
    RentalPoint point;
    EmployeeRecord assignee;
    Instant dueAt;
};
inline constexpr const char* kTasksNeedNextBackendNotice = "Задачи доступны после перехода на новый API";

std::string addDashboardTaskStep(const LoginRecord* login, DashboardTaskRepository& repository,
                                 const NewTaskRequest& request);
std::string toggleDashboardTaskStep(const LoginRecord* login, DashboardTaskRepository& repository,
                                    const DashboardTask& task);
std::string deleteDashboardTaskStep(const LoginRecord* login, DashboardTaskRepository& repository,
                                    const DashboardTask& task);

}  // namespace nurv
