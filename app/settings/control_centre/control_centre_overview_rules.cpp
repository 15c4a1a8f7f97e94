#include "settings/control_centre/control_centre_overview_rules.h"

#include "core/base/russian_count.h"
#include "core/base/text.h"

#include <cctype>
#include <unordered_map>
#include <unordered_set>

namespace nurv {
namespace control_centre_overview_parts {

bool isOneOf(const std::string& word, std::initializer_list<const char*> words) {
    for (const char* candidate : words)
        if (word == candidate) return true;
    return false;
}

// A word test remembered per distinct raw text: a season's lists repeat a
// handful of statuses tens of thousands of times.
template <typename Test>
class RememberedWordTest {
public:
    explicit RememberedWordTest(Test test) : test_(std::move(test)) {}
    bool operator()(const std::string& raw) {
        const auto found = known_.find(raw);
        if (found != known_.end()) return found->second;
        const bool result = test_(raw);
        known_.emplace(raw, result);
        return result;
    }

private:
    Test test_;
    std::unordered_map<std::string, bool> known_;
};

bool isSuperAdminAccount(const std::string& role) { return isOneOf(role, {"super_admin", "superadmin"}); }
bool isAdministratorAccount(const std::string& role) { return isOneOf(role, {"admin", "administrator"}); }

bool isFinishedStatus(const std::string& status) {
    return isOneOf(normalizedKey(status),
                   {"canceled", "cancelled", "closed", "completed", "done", "finished", "paid", "returned", "закрыт",
                    "закрыта", "закрыто", "завершен", "завершён", "завершена", "завершено"});
}

bool isClosedBookingStatus(const std::string& status) {
    return isOneOf(normalizedKey(status), {"cancelled", "canceled", "no_show", "completed", "closed"});
}

bool hasActualEnd(const RentalRecord& item) { return item.closed_at && !isBlank(*item.closed_at); }

}  // namespace control_centre_overview_parts

using namespace control_centre_overview_parts;

ControlCentreInputs buildControlCentreInputs(const ControlCentreSources& sources) {
    ControlCentreInputs inputs;
    inputs.employees = static_cast<std::int64_t>(sources.employees);
    inputs.points = static_cast<std::int64_t>(sources.points);
    inputs.currentPointName = sources.currentPointName;
    inputs.allPointsChoice = sources.allPointsChoice;
    if (sources.users != nullptr) {
        std::unordered_set<std::int64_t> superAdmins;
        std::unordered_set<std::int64_t> administrators;
        std::unordered_map<std::string, std::string> roles;
        inputs.accounts = static_cast<std::int64_t>(sources.users->size());
        for (const UserRecord& user : *sources.users) {
            auto known = roles.find(user.role);
            if (known == roles.end()) known = roles.emplace(user.role, normalizedKey(user.role)).first;
            const std::string& role = known->second;
            if (isSuperAdminAccount(role)) {
                superAdmins.insert(user.id);
            } else if (isAdministratorAccount(role)) {
                administrators.insert(user.id);
            } else if (!user.employee_id) {
                ++inputs.unboundAccounts;
            }
        }
        inputs.superAdmins = static_cast<std::int64_t>(superAdmins.size());
        inputs.administrators = static_cast<std::int64_t>(administrators.size());
    }
    if (sources.rentalItems != nullptr) {
        std::unordered_set<std::string> rentals;
        RememberedWordTest finished(isFinishedStatus);
        for (const RentalRecord& item : *sources.rentalItems) {
            if (hasActualEnd(item) || finished(item.status)) continue;
            std::string key = item.group_id ? trimText(*item.group_id) : std::string();
            if (key.empty()) key = "item:" + std::to_string(item.id);
            rentals.insert(std::move(key));
        }
        inputs.activeRentals = static_cast<std::int64_t>(rentals.size());
    }
    if (sources.bookings != nullptr) {
        RememberedWordTest closed(isClosedBookingStatus);
        for (const BookingRecord& booking : *sources.bookings)
            if (!closed(booking.status)) ++inputs.bookings;
    }
    inputs.openRepairs = static_cast<std::int64_t>(sources.openRepairs);
    if (sources.currentPointParts != nullptr)
        for (const PartStockRecord& part : *sources.currentPointParts)
            if (part.quantity <= 1) ++inputs.lowStock;
    inputs.pendingChanges = sources.pendingChanges;
    inputs.serverState = sources.serverState;
    inputs.serverAddress = sources.serverAddress;
    inputs.deviceId = sources.deviceId;
    return inputs;
}

std::int64_t countLocalProblemOperations(const std::vector<OutboxJournalEntry>& journal) {
    std::int64_t count = 0;
    for (const OutboxJournalEntry& entry : journal)
        if (isOneOf(normalizedKey(entry.status), {"failed", "dead", "rejected"})) ++count;
    return count;
}

std::int64_t countDeviceProblemOperations(const std::vector<SupportDevice>& kept) {
    std::int64_t count = 0;
    for (const SupportDevice& device : kept) count += device.failedOperations + device.deadOperations;
    return count;
}

std::int64_t countOnlineDevices(const std::vector<SupportDevice>& kept) {
    std::int64_t count = 0;
    for (const SupportDevice& device : kept)
        if (device.online) ++count;
    return count;
}

std::vector<StatusTileContent> overviewStatusTiles(const OverviewStatus& status) {
    std::vector<StatusTileContent> tiles;
    StatusTileContent server{"", "Связь с сервером", "", status.connectionDetail, ControlCentreTone::neutral};
    switch (status.serverState) {
        case ControlCentreServerState::online:
            server.icon = "cloud_done";
            server.value = "Онлайн";
            server.tone = ControlCentreTone::good;
            break;
        case ControlCentreServerState::offline:
            server.icon = "cloud_off";
            server.value = "Офлайн";
            server.tone = ControlCentreTone::danger;
            break;
        case ControlCentreServerState::checking:
            server.icon = "sync";
            server.value = "Проверяем…";
            server.tone = ControlCentreTone::warning;
            break;
        case ControlCentreServerState::unknown:
            server.icon = "cloud_queue";
            server.value = "Не проверено";
            break;
    }
    tiles.push_back(server);
    StatusTileContent devices{"devices", "Компьютеры точек", "", "", ControlCentreTone::warning};
    devices.value = status.devicesLoading ? "Проверяем…"
                                          : std::to_string(status.onlineDevices) + " из " +
                                                std::to_string(status.keptDevices) + " онлайн";
    devices.detail =
        status.keptDevices > 0 ? "Рабочие компьютеры, как во вкладке «Устройства»" : "Данные загрузятся с сервера";
    if (status.keptDevices > 0 && status.onlineDevices == status.keptDevices) devices.tone = ControlCentreTone::good;
    tiles.push_back(devices);
    const bool pending = status.pendingChanges > 0;
    tiles.push_back({"sync", "Очередь синхронизации",
                     std::to_string(status.pendingChanges) + " " +
                         russianPlural(status.pendingChanges, "ожидает", "ожидают", "ожидают"),
                     pending ? "Данные сохранены локально и будут отправлены фоном" : "Локальные изменения отправлены",
                     pending ? ControlCentreTone::warning : ControlCentreTone::good});
    const bool problems = status.problems > 0;
    tiles.push_back({"report_problem", "Требуют проверки",
                     russianCount(status.problems, "операция", "операции", "операций"),
                     problems ? "Откройте диагностику для подробностей" : "Отклонённых и зависших операций нет",
                     problems ? ControlCentreTone::danger : ControlCentreTone::good});
    return tiles;
}

std::vector<AttentionItem> attentionItems(const AttentionFacts& facts) {
    std::vector<AttentionItem> items;
    if (facts.serverState == ControlCentreServerState::offline)
        items.push_back({"cloud_off", "Сервер недоступен — точки продолжают работать локально",
                         ControlCentreTone::danger, AttentionAction::none});
    if (facts.problems > 0)
        items.push_back({"error",
                         russianCount(facts.problems, "отклонённая или зависшая операция",
                                      "отклонённые или зависшие операции", "отклонённых или зависших операций"),
                         ControlCentreTone::danger, AttentionAction::diagnostics});
    if (facts.pendingChanges > 0)
        items.push_back({"schedule_send",
                         russianCount(facts.pendingChanges, "локальное изменение ожидает отправки",
                                      "локальных изменения ожидают отправки", "локальных изменений ожидают отправки"),
                         ControlCentreTone::warning, AttentionAction::diagnostics});
    if (facts.computersKnown && facts.offlineComputers > 0)
        items.push_back({"desktop_access_disabled",
                         russianCount(facts.offlineComputers, "компьютер точки сейчас не в сети",
                                      "компьютера точек сейчас не в сети", "компьютеров точек сейчас не в сети"),
                         ControlCentreTone::warning, AttentionAction::none});
    if (facts.unboundAccounts > 0)
        items.push_back(
            {"person_off",
             russianCount(facts.unboundAccounts, "рабочий аккаунт не привязан к сотруднику",
                          "рабочих аккаунта не привязаны к сотруднику", "рабочих аккаунтов не привязаны к сотруднику"),
             ControlCentreTone::warning, AttentionAction::users});
    if (facts.lowStock > 0)
        items.push_back({"inventory_2",
                         russianCount(facts.lowStock, "позиция с низким остатком", "позиции с низким остатком",
                                      "позиций с низким остатком"),
                         ControlCentreTone::warning, AttentionAction::none});
    return items;
}

const std::vector<std::string>& overviewBlockKeys() {
    static const std::vector<std::string> keys = {"api_status", "devices_status", "sync_status", "problems_status",
                                                  "attention",  "access",         "operations",  "technical_details"};
    return keys;
}

int overviewBlockWidth(const std::string& blockKey, int availableWidth) {
    if (blockKey == "api_status" || blockKey == "devices_status" || blockKey == "sync_status" ||
        blockKey == "problems_status") {
        if (availableWidth >= 1180) return 2500;
        if (availableWidth >= 680) return 5000;
        return 10000;
    }
    if (blockKey == "attention" || blockKey == "access") return availableWidth >= 960 ? 5000 : 10000;
    return 10000;
}

std::string companyNowSubtitle(const std::string& currentPointName, bool allPointsChoice) {
    const std::string name = trimText(currentPointName);
    if (name.empty()) return "Оперативная сводка по всем точкам";
    const std::string lead = "Оперативная сводка по точке «" + name + "»";
    return allPointsChoice ? lead + " · все точки — выбор «Все точки» в меню" : lead;
}

}  // namespace nurv
