/*
 * Keeps a bounded journal of what users did in the state's "activity_audit" section and reads it
 * back as a filtered page and as figures per account. A business operation, a pushed record or a
 * direct call is first put into words, and the three ways meet in one append that adds the names,
 * amount and search text. Both readers walk the list from its end, so the order of recording, not
 * the time of the action, decides what comes first. The statistics classify entries by parts of
 * the kind's name, which ties the spelling of a kind to the figures it counts in.
 */
#include "standin_activity_audit.h"

#include "core/base/text.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "standin_route_table.h"
#include "standin_state.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace nurv::standin {

namespace {

// The audit keeps this many of the latest entries.
constexpr std::size_t kAuditBound = 5000;
// A statistics item lists this many of the employee's latest entries that
// a reviewer looks at (cancellations, corrections, reopenings).
constexpr std::size_t kReviewItems = 10;

// Looked up by the whole kind. The row count is part of the type: an added row does not compile
// until the number is raised, and a number too high leaves empty rows at the end.
constexpr std::array<std::pair<std::string_view, std::string_view>, 49> kLabels = {{
    {"rental_create", "Открытие проката"},
    {"rental_update", "Изменение проката"},
    {"rental_close", "Закрытие проката"},
    {"rental_partial_close", "Частичное закрытие проката"},
    {"partial_rental_return", "Возврат клиенту за недокат"},
    {"rental_reopen", "Повторное открытие проката"},
    {"rental_admin_correction", "Исправление проката администратором"},
    {"rental_club_card_correction", "Исправление клубной карты в прокате"},
    {"rental_payment_method_correction", "Исправление способа оплаты проката"},
    {"booking_activate", "Выдача по брони"},
    {"cash_shift_open", "Открытие смены"},
    {"cash_shift_close", "Закрытие смены"},
    {"cash_shift_join", "Вход в смену"},
    {"cash_shift_leave", "Выход из смены"},
    {"cash_drawer_adjustment", "Выравнивание кассы"},
    {"cash_operation_correction", "Исправление кассовой операции"},
    {"payroll_advance", "Выдача аванса"},
    {"salary_payout", "Выплата зарплаты"},
    {"payroll_advance_correction", "Исправление аванса"},
    {"salary_payout_payment_correction", "Изменение способа выплаты зарплаты"},
    {"shop_sale", "Продажа"},
    {"shop_sale_correction", "Исправление продажи"},
    {"client_resolve_or_create", "Создание или активация клиента"},
    {"client_blacklist_change", "Изменение чёрного списка"},
    {"client_debt_create", "Запись долга клиента"},
    {"client_debt_payment", "Оплата долга клиента"},
    {"repair_aggregate_save", "Сохранение ремонта"},
    {"repair_details_update", "Изменение ремонта"},
    {"repair_admin_correction", "Исправление ремонта администратором"},
    {"repair_status_update", "Смена статуса ремонта"},
    {"repair_reopen", "Повторное открытие ремонта"},
    {"repair_prepayment", "Предоплата ремонта"},
    {"repair_issue", "Закрытие ремонта"},
    {"repair_cancel", "Отмена ремонта"},
    {"repair_warranty_open", "Открытие гарантийного ремонта"},
    {"repair_payment_method_correction", "Исправление способа оплаты ремонта"},
    {"repair_financial_correction", "Исправление суммы ремонта"},
    {"bike_details_update", "Изменение велосипеда"},
    {"stock_receipt", "Приход товара"},
    {"stock_writeoff", "Списание товара"},
    {"stock_correction", "Корректировка остатка"},
    {"stock_transfer", "Перемещение товара"},
    {"inventory_transfer", "Перемещение инвентаря"},
    // Done through paths of their own.
    {"partner_payout", "Выплата партнёру"},
    {"payroll_penalty", "Штраф сотруднику"},
    {"settings_publish", "Публикация настроек"},
    {"catalog_publish", "Публикация справочника"},
    {"operational_delete", "Удаление записи"},
    {"rental_annulment", "Аннулирование проката"},
}};
// A refund that returns the last riding items closes the rental.
constexpr std::string_view kClosingRefundLabel = "Закрытие проката с возвратом клиенту";

// The records a pushed change journals, with the words for what was done
// to one: the object and its name in "Изменение ...".
struct PushedRecordWords {
    // Compared with the pushed type as a whole and also used as the stem of the journal kind:
    // "clients" becomes "clients_create", "clients_update" or "clients_delete".
    std::string_view type;
    // Goes into the entry's "object" as it stands.
    std::string_view object;
    // Follows the verb in the action, as in "Удаление " + "брони", so it needs the case form that
    // fits there.
    std::string_view genitive;
};
// A pushed type that is neither here nor one of the two cash types handled in pushedWords leaves
// no journal entry.
constexpr std::array<PushedRecordWords, 9> kPushedRecords = {{
    {"bookings", "Бронь", "брони"},
    {"clients", "Клиент", "клиента"},
    {"bikes", "Велосипед", "велосипеда"},
    {"employees", "Сотрудник", "сотрудника"},
    {"rental_points", "Точка", "точки"},
    {"services", "Услуга", "услуги"},
    {"parts", "Запчасть", "запчасти"},
    {"repairs", "Ремонт", "ремонта"},
    {"dashboard_tasks", "Задача", "задачи"},
}};

// What an operation of the kind works on, by the kind's first word.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kObjects = {{
    {"rental_", "Прокат"},
    {"partial_rental_", "Прокат"},
    {"booking_", "Бронь"},
    {"cash_", "Касса"},
    {"payroll_", "Зарплата"},
    {"salary_", "Зарплата"},
    {"shop_", "Продажа"},
    {"client_", "Клиент"},
    {"repair_", "Ремонт"},
    {"bike_", "Велосипед"},
    {"stock_", "Склад"},
    {"partner_", "Партнёр"},
    {"settings_", "Настройки"},
    {"catalog_", "Справочник"},
}};

// The first matching prefix wins, and it must stand at the start: "partial_rental_return" is not
// caught by "rental_" and needs its own row. "operational_delete" matches no row and ends as
// "Операция".
std::string objectOf(const std::string& kind) {
    for (const auto& [prefix, object] : kObjects) {
        if (kind.starts_with(prefix)) return std::string(object);
    }
    return kind.starts_with("inventory_") ? "Инвентарь" : "Операция";
}

// A role that is not named here reads as an ordinary employee, while an empty one stays empty, so
// an entry without a known actor does not claim an employee did it.
std::string roleText(const std::string& role) {
    if (role == "super_admin") return "Суперадминистратор";
    if (role == "admin") return "Администратор";
    if (role == "partner") return "Партнёр";
    return role.empty() ? std::string() : std::string("Сотрудник");
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The figure of the statistics an operation of the kind counts in, if any.
const char* controlFigureOf(const std::string& kind) {
    // The order of these tests matters because the names overlap, and a kind counts in the first
    // figure that fits. Special cases stand above the general "correction" test at the end.
    if (contains(kind, "cancel") || kind == "rental_annulment") return "cancellations";
    if (kind == "partial_rental_return") return "refunds";
    if (contains(kind, "refund")) return "refunds";
    if (contains(kind, "reopen")) return "reopenings";
    // Has to precede the general test: "repair_payment_method_correction" also contains
    // "correction" and would otherwise count as a changed amount, as "repair_financial_correction"
    // does.
    if (contains(kind, "payment_method_correction") || contains(kind, "payment_correction"))
        return "payment_corrections";
    // Matched whole, so "stock_correction" stays out of the amount corrections, while
    // "stock_receipt" and "stock_transfer" count in no figure.
    if (kind == "stock_correction" || kind == "stock_writeoff") return "stock_controls";
    if (contains(kind, "correction") || contains(kind, "adjustment")) return "amount_corrections";
    return nullptr;
}

// Counted independently of controlFigureOf, so one entry can raise both: "shop_sale_correction" is
// a change and an amount correction. "repair_cancel" and "rental_reopen" are no changes here,
// though they have figures of their own.
bool isChange(const std::string& kind) {
    return contains(kind, "update") || contains(kind, "correction") || contains(kind, "adjustment") ||
           contains(kind, "change") || contains(kind, "delete");
}

// The first key holding a number or a text wins, so "amount" goes before "total_amount" when both
// are sent; a null is passed over. No value means that the operation moved no stated money, which
// differs from an amount of zero.
std::optional<Money> amountOf(const Json& payload) {
    for (const char* key : {"amount", "total_amount", "refund_amount", "requested_amount"}) {
        const auto found = payload.find(key);
        if (found != payload.end() && (found->is_number() || found->is_string())) return operationMoney(payload, key);
    }
    return std::nullopt;
}

// Returns a reference, so the empty list is static and outlives the call. Reading a state without
// a journal does not add the section; appendActivity creates it.
const Json& entries(const StandinState& state) {
    static const Json none = Json::array();
    const auto part = state.document().find("activity_audit");
    if (part == state.document().end() || !part->is_object()) return none;
    const auto list = part->find("entries");
    return list != part->end() && list->is_array() ? *list : none;
}

// A point that is no longer live gives an empty name; the entry still keeps its id.
std::string pointNameOf(const StandinState& state, const std::string& pointId) {
    if (pointId.empty()) return {};
    const std::optional<StoredEntity> point = liveEntity(state, "rental_points", pointId);
    return point ? operationText(point->payload, "name") : std::string();
}

std::optional<Instant> timeOf(const Json& entry, const char* key) {
    return Instant::parseIso8601(operationText(entry, key));
}

// The name of the employee the payload pays or charges, empty without one.
std::string employeeNameOf(const StandinState& state, const Json& payload) {
    // The recipient goes first, so that a payload with both ids names the one who gets the money.
    std::string id = operationText(payload, "recipient_employee_id");
    if (id.empty()) id = operationText(payload, "employee_id");
    const std::optional<StoredEntity> employee = liveEntity(state, "employees", id);
    return employee ? operationText(employee->payload, "name") : std::string();
}

// What a journal entry says of the operation: its action, the object it
// works on and, when it moved money, the amount.
struct ActivityWords {
    // Stored with the entry and later searched by controlFigureOf and isChange, so the spelling of
    // a new kind decides which statistics it enters.
    std::string kind;
    std::string action;
    std::string object;
    // Placed in the description between the action and the amount; left out when empty.
    std::string detail;
};

// The single place where entries are written. It fills in what the words do not hold: the actor
// from the account, the point, the times, and the money from the payload.
void appendActivity(StandinState& state, const ActivityWords& words, const std::string& operationId,
                    const Json& payload, const OperationActor& actor, Instant now) {
    Json& audit = state.section("activity_audit");
    if (!audit.contains("entries") || !audit["entries"].is_array()) audit["entries"] = Json::array();
    // The number is kept apart from the list, so ids go on rising after old entries are dropped;
    // the list's size would give repeated ids once the bound is reached.
    const std::int64_t id = audit.value("next_id", std::int64_t{1});
    audit["next_id"] = id + 1;
    const std::optional<Json> account = actor.userId.empty() ? std::nullopt : state.accountByUserId(actor.userId);
    const std::string actorName = account ? standinAccountName(*account) : std::string();
    // A payload without a point of its own, such as a transfer, is filed under the point it starts
    // from.
    std::string pointId = operationText(payload, "point_id");
    if (pointId.empty()) pointId = operationText(payload, "source_point_id");
    // The sent time is kept in its own text form if it parses; a missing or unreadable one is
    // replaced by the time of receipt below, so the time filters and statistics can still place
    // the entry.
    const std::string occurred = operationText(payload, "occurred_at");
    const std::string received = now.toUtc().toIso8601();
    const std::string point = pointNameOf(state, pointId);
    const std::optional<Money> amount = amountOf(payload);
    // The parts are joined by " · " and missing ones skipped: a cash expense reads action,
    // category, amount, and one without a category just action, amount.
    std::string description = words.action;
    if (!words.detail.empty()) description += " · " + words.detail;
    if (amount) description += " · " + formatRublesExact(*amount);
    // Names and labels are copied in, so renaming an account or a point later does not change past
    // entries. The search text is lowered here because the journal page lowers only the query.
    Json entry{{"id", id},
               {"occurred_at", Instant::parseIso8601(occurred) ? occurred : received},
               {"received_at", received},
               {"actor_user_id", actor.userId},
               {"employee_id", actor.employeeId},
               {"actor_name", actorName},
               {"actor_role", roleText(actor.role)},
               {"point_id", pointId},
               {"point_name", point},
               {"kind", words.kind},
               {"operation_id", operationId},
               {"action", words.action},
               {"object", words.object},
               {"result", "Выполнено"},
               {"description", description},
               {"search_text", toLowerText(description + " " + words.object + " " + actorName + " " + point)}};
    if (amount) entry["amount"] = moneyJsonReal(*amount);
    // A refund may name its method under a key of its own, which is used only if the ordinary one
    // is empty. With neither, the entry has no "payment_method" and a cancellation does not count
    // as cash.
    std::string method = operationText(payload, "payment_method");
    if (method.empty()) method = operationText(payload, "refund_method");
    if (!method.empty()) entry["payment_method"] = method;
    Json& list = audit["entries"];
    list.push_back(std::move(entry));
    // New entries go to the end, so the surplus at the front is the longest recorded: with 5001
    // entries one is erased. A longer list from an earlier state is cut to the bound at once.
    if (list.size() > kAuditBound) list.erase(list.begin(), list.begin() + (list.size() - kAuditBound));
}

// The words of a business operation of the kind, as carried out over the
// state: a refund of the last riding items is the rental's close.
ActivityWords operationWords(const StandinState& state, const std::string& kind, const Json& payload) {
    const std::string label = standinOperationLabel(kind);
    // An operation without a label is still journalled, under a general word, with its exact kind
    // kept for the statistics.
    ActivityWords words{kind, label.empty() ? std::string("Операция") : label, objectOf(kind), {}};
    // Money paid to an employee names the employee.
    if (kind.starts_with("salary_") || kind.starts_with("payroll_")) words.detail = employeeNameOf(state, payload);
    if (kind == "partial_rental_return") {
        const std::optional<StoredEntity> rental = liveEntity(state, "rentals", operationText(payload, "rental_id"));
        const std::string status = rental ? toLowerText(operationText(rental->payload, "status")) : std::string();
        // Reached only if the rental was found with a status other than active or open; otherwise
        // the ordinary refund label stays. Only the action changes: the kind remains
        // "partial_rental_return" and counts as a refund.
        if (!status.empty() && status != "active" && status != "open") words.action = kClosingRefundLabel;
    }
    return words;
}

// The words of a pushed change of a cash row: a new income or expense in
// its category, money given back to a client, or a change of a row.
ActivityWords cashRowWords(const Json& payload, const std::string& operation, bool existed) {
    // Deletion is tested before existence, because a deleted row normally existed too and would
    // otherwise read as a change.
    if (operation == "delete") return {"cash_operation_delete", "Удаление кассовой операции", "Касса", {}};
    if (existed) return {"cash_operation_update", "Изменение кассовой операции", "Касса", {}};
    const std::string category = operationText(payload, "category");
    if (toLowerText(operationText(payload, "type")) == "income")
        return {"cash_income", "Доход в кассу", "Касса", category};
    // The kind contains "refund", which puts the entry among the refunds in the statistics; an
    // expense or income has no such figure.
    if (contains(toLowerText(operationText(payload, "entity_type")), "refund"))
        return {"cash_refund", "Возврат денег клиенту", "Касса", category};
    // Whatever is neither income nor a refund is taken as an expense, a row without a type
    // included.
    return {"cash_expense", "Расход из кассы", "Касса", category};
}

// The words of a pushed change; none for a record that is not journalled.
std::optional<ActivityWords> pushedWords(const std::string& type, const Json& payload, const std::string& operation,
                                         bool existed) {
    // The cash types come first because they need the payload to choose their words; the table
    // below needs only the type and what happened to the record.
    if (type == "cash_operations") return cashRowWords(payload, operation, existed);
    if (type == "cash_shifts") {
        // Compared without regard to case or outer spaces. A shift row that comes from the
        // schedule is journalled as a schedule change naming the employee, not as a cash matter;
        // both shift wordings ignore whether the row was new or deleted.
        if (toLowerText(trimText(operationText(payload, "schedule_source"))) == "work_schedule")
            return ActivityWords{"work_schedule_update", "Изменение графика смен", "График",
                                 operationText(payload, "employee_name")};
        return ActivityWords{"cash_shift_update", "Изменение смены", "Касса", {}};
    }
    for (const PushedRecordWords& record : kPushedRecords) {
        if (record.type != type) continue;
        const bool deleted = operation == "delete";
        // A new "clients" row gives kind "clients_create", action "Создание клиента" and object
        // "Клиент". Deletion wins over existence here too, and the suffix below must follow the
        // same order, or the kind and the action would disagree.
        const std::string verb = deleted ? "Удаление " : existed ? "Изменение " : "Создание ";
        const std::string suffix = deleted ? "_delete" : existed ? "_update" : "_create";
        return ActivityWords{type + suffix, verb + std::string(record.genitive), std::string(record.object), {}};
    }
    // The caller takes this as nothing to record, so pushes of other types pass silently.
    return std::nullopt;
}

}  // namespace

// An unknown kind gives an empty text, which lets operationWords put its general word there.
std::string standinOperationLabel(const std::string& kind) {
    for (const auto& [name, label] : kLabels) {
        if (name == kind) return std::string(label);
    }
    return {};
}

// Call it after the operation has changed the state: the wording of a refund depends on the
// rental's resulting status, and while the rental is still active a closing refund would get the
// ordinary label.
void recordStandinActivity(StandinState& state, const std::string& kind, const std::string& operationId,
                           const Json& payload, const OperationActor& actor, Instant now) {
    appendActivity(state, operationWords(state, kind, payload), operationId, payload, actor, now);
}

// The caller must find out whether the record existed before storing the push, since afterwards it
// would be there in either case. The record's id takes the place of the operation id in the entry.
void recordStandinPushedActivity(StandinState& state, const std::string& type, const std::string& id,
                                 const Json& payload, const std::string& operation, bool existed,
                                 const OperationActor& actor, Instant now) {
    if (const std::optional<ActivityWords> words = pushedWords(type, payload, operation, existed))
        appendActivity(state, *words, id, payload, actor, now);
}

// For actions that arrive with the caller's account rather than a ready actor. The kind needs a
// row in kLabels, which supplies the action.
void recordStandinCallActivity(StandinState& state, const std::string& kind, const std::string& operationId,
                               const Json& payload, const Json& account, Instant now) {
    // Without an account object the actor stays empty: the entry is written and appears in the
    // journal, but the statistics pass over it.
    const Json user = account.is_object() ? account.value("user", Json::object()) : Json::object();
    const OperationActor actor{operationText(user, "id"), operationText(user, "role"),
                               operationText(user, "employee_id")};
    const std::string label = standinOperationLabel(kind);
    // The reason is preferred to the comment, and an employee named by the payload goes in front:
    // a penalty reads employee, " · ", reason. Either part alone stands without the separator.
    std::string detail = operationText(payload, "reason");
    if (detail.empty()) detail = operationText(payload, "comment");
    if (const std::string employee = employeeNameOf(state, payload); !employee.empty())
        detail = detail.empty() ? employee : employee + " · " + detail;
    // The payload may name the object itself; the word chosen by prefix is only the fallback.
    std::string object = operationText(payload, "object");
    if (object.empty()) object = objectOf(kind);
    appendActivity(state, {kind, label, object, detail}, operationId, payload, actor, now);
}

// Filters the whole journal first and cuts the page afterwards, so that "total" counts all matches
// and not just those on the page.
Json standinActivityJournalPage(const StandinState& state, const ActivityJournalQuery& query) {
    // An empty or unreadable bound does not parse and therefore sets no limit on that side.
    const std::optional<Instant> from = Instant::parseIso8601(query.from);
    const std::optional<Instant> to = Instant::parseIso8601(query.to);
    const std::string search = toLowerText(trimText(query.search));
    // Pointers into the state's list avoid copying entries that do not reach the page; they hold
    // because nothing here changes the state.
    std::vector<const Json*> matching;
    const Json& all = entries(state);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const std::optional<Instant> at = timeOf(*it, "occurred_at");
        // Both bounds are inclusive. An entry whose time cannot be read is dropped once either
        // bound is set, but shown when neither is.
        if (from && (!at || *at < *from)) continue;
        if (to && (!at || *to < *at)) continue;
        if (!query.pointId.empty() && operationText(*it, "point_id") != query.pointId) continue;
        if (!query.actorUserId.empty() && operationText(*it, "actor_user_id") != query.actorUserId) continue;
        // The query is looked for as one piece, so two words match only if they stand together in
        // that order in the search text.
        if (!search.empty() && !contains(operationText(*it, "search_text"), search)) continue;
        matching.push_back(&*it);
    }
    Json items = Json::array();
    // With 120 matches, offset 100 and limit 50 the page holds the last 20 and the total stays
    // 120. An offset past the end gives an empty page.
    for (std::size_t i = query.offset; i < matching.size() && items.size() < query.limit; ++i)
        items.push_back(*matching[i]);
    Json answer{
        {"items", std::move(items)}, {"total", matching.size()}, {"limit", query.limit}, {"offset", query.offset}};
    // The choices come from the current points and accounts, not from the entries, so one without
    // any activity is offered as well.
    if (query.includeFilters) {
        Json points = Json::array();
        for (const Json& point : state.liveTables({"rental_points"}).value("rental_points", Json::array()))
            points.push_back(Json{{"id", operationText(point, "id")}, {"label", operationText(point, "name")}});
        Json employees = Json::array();
        for (const Json& account : state.document().value("accounts", Json::array())) {
            const Json user = account.value("user", Json::object());
            // Partners are not offered as a choice, though entries they made still appear in the
            // page. The choice's id is the user id, which is what the actor filter compares.
            if (!user.is_object() || operationText(user, "role") == "partner") continue;
            employees.push_back(Json{{"id", operationText(user, "id")}, {"label", standinAccountName(account)}});
        }
        answer["filters"] = Json{{"points", std::move(points)}, {"employees", std::move(employees)}};
    }
    return answer;
}

// Gathers the figures in one pass over the journal, from the latest recorded entry back, and then
// adds the shares that need final counts.
Json standinEmployeeControlStats(const StandinState& state, int days, Instant now) {
    // The window is counted in full 24-hour spans back from now, not in calendar days: 7 days are
    // 168 hours, and an entry exactly at that moment still counts.
    const Instant since = now - std::chrono::hours(24) * days;
    std::map<std::string, Json> byUser;
    std::vector<std::string> order;
    const Json& all = entries(state);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const std::string userId = operationText(*it, "actor_user_id");
        const std::optional<Instant> at = timeOf(*it, "occurred_at");
        // Entries without a user cannot be put under an account, and those without a readable time
        // cannot be placed in the window.
        if (userId.empty() || !at || *at < since) continue;
        auto [found, fresh] = byUser.try_emplace(userId);
        Json& item = found->second;
        // The first entry met is the account's latest recorded one in the window, so the names and
        // last action set here need no later update. The map sorts by user id; the separate list
        // keeps the accounts in the order met, latest active first.
        if (fresh) {
            order.push_back(userId);
            item = Json{
                {"user_id", userId},
                {"employee_id",
                 operationText(*it, "employee_id").empty() ? Json(nullptr) : Json(operationText(*it, "employee_id"))},
                {"employee_name", operationText(*it, "actor_name")},
                {"point_name", operationText(*it, "point_name")},
                {"last_action", operationText(*it, "action")},
                {"last_action_at", operationText(*it, "occurred_at")},
                {"risk_level", "normal"},
                {"risk_score", 0},
                {"risk_reasons", Json::array()},
                {"recent_cancellations", Json::array()},
                {"review_items", Json::array()},
                {"cancellation_amount", 0.0},
                {"cash_cancellation_amount", 0.0}};
            // The counters start as integers because they are read back as such below, and reading
            // a missing one would throw. A new figure returned by controlFigureOf has to be added
            // here.
            for (const char* figure : {"operations", "changes", "cancellations", "cash_cancellations", "refunds",
                                       "amount_corrections", "payment_corrections", "reopenings", "stock_controls"})
                item[figure] = 0;
        }
        const std::string kind = operationText(*it, "kind");
        // An example: "repair_cancel" raises operations and cancellations, "shop_sale_correction"
        // raises operations, changes and amount corrections, and "rental_create" raises operations
        // alone.
        item["operations"] = item["operations"].get<std::int64_t>() + 1;
        if (isChange(kind)) item["changes"] = item["changes"].get<std::int64_t>() + 1;
        const char* figure = controlFigureOf(kind);
        if (figure == nullptr) continue;
        item[figure] = item[figure].get<std::int64_t>() + 1;
        // Going backwards, the first ten kept are the latest; the counter above goes on past ten.
        if (item["review_items"].size() < kReviewItems) item["review_items"].push_back(*it);
        if (std::string_view(figure) != "cancellations") continue;
        const Money amount = operationMoney(*it, "amount");
        const bool cash = toLowerText(operationText(*it, "payment_method")) == "cash";
        // The sum is taken as Money and only written as a JSON real, so fractions are not added up
        // in floating point.
        item["cancellation_amount"] = moneyJsonReal(operationMoney(item, "cancellation_amount") + amount);
        // Cash cancellations are a part of the cancellations already counted, not an addition to
        // them, which keeps the share below between 0 and 1.
        if (cash) {
            item["cash_cancellations"] = item["cash_cancellations"].get<std::int64_t>() + 1;
            item["cash_cancellation_amount"] = moneyJsonReal(operationMoney(item, "cash_cancellation_amount") + amount);
        }
        // Lists each cancellation in the window, without the bound that the review items have.
        item["recent_cancellations"].push_back(Json{{"operation_id", operationText(*it, "operation_id")},
                                                    {"kind", kind},
                                                    {"occurred_at", operationText(*it, "occurred_at")},
                                                    {"payment_method", operationText(*it, "payment_method")},
                                                    {"amount", moneyJsonReal(amount)},
                                                    {"is_cash", cash}});
    }
    Json items = Json::array();
    for (const std::string& userId : order) {
        Json& item = byUser[userId];
        const std::int64_t cancellations = item["cancellations"].get<std::int64_t>();
        // One cash cancellation out of four gives 0.25. Without cancellations the share is 0
        // rather than a division by zero.
        item["cash_cancellation_share"] =
            cancellations == 0 ? 0.0
                               : static_cast<double>(item["cash_cancellations"].get<std::int64_t>()) / cancellations;
        items.push_back(std::move(item));
    }
    // The number of days goes out as text, 30 as "30".
    return Json{{"days", std::to_string(days)}, {"items", std::move(items)}};
}

}  // namespace nurv::standin
