#pragma once
// The control centre overview's figures and texts: what the workspace's
// loaded lists add up to, the status tiles, the attention items, the block
// widths of the overview grid, and the problem counts.

#include "cache/records/booking_record.h"
#include "cache/records/outbox_journal_entry.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/user_record.h"
#include "core/enums/enums_core.h"
#include "support/devices/support_devices.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The shell's connection to the server, as the control centre reads it.
using ControlCentreServerState = ApiConnectionStatus;
enum class ControlCentreTone { good, warning, danger, neutral };

// The workspace's loaded data the overview counts.
struct ControlCentreSources {
    const std::vector<UserRecord>* users = nullptr;
    std::size_t employees = 0;
    std::size_t points = 0;
    std::string currentPointName;  // empty: all points
    bool allPointsChoice = false;  // the point menu offers «Все точки»
    const std::vector<RentalRecord>* rentalItems = nullptr;
    const std::vector<BookingRecord>* bookings = nullptr;
    std::size_t openRepairs = 0;
    const std::vector<PartStockRecord>* currentPointParts = nullptr;
    std::int64_t pendingChanges = 0;
    ControlCentreServerState serverState = ControlCentreServerState::unknown;
    std::string serverAddress;
    std::string deviceId;
};

struct ControlCentreInputs {
    std::int64_t accounts = 0;
    std::int64_t employees = 0;
    std::int64_t superAdmins = 0;
    std::int64_t administrators = 0;
    std::int64_t unboundAccounts = 0;
    std::int64_t points = 0;
    std::string currentPointName;
    bool allPointsChoice = false;
    std::int64_t activeRentals = 0;
    std::int64_t bookings = 0;
    std::int64_t openRepairs = 0;
    std::int64_t lowStock = 0;
    std::int64_t pendingChanges = 0;
    ControlCentreServerState serverState = ControlCentreServerState::unknown;
    std::string serverAddress;
    std::string deviceId;
};

ControlCentreInputs buildControlCentreInputs(const ControlCentreSources& sources);

// Local journal entries in status failed, dead or rejected.
std::int64_t countLocalProblemOperations(const std::vector<OutboxJournalEntry>& journal);
// Failed plus dead operations over the kept computers.
std::int64_t countDeviceProblemOperations(const std::vector<SupportDevice>& kept);
std::int64_t countOnlineDevices(const std::vector<SupportDevice>& kept);

struct StatusTileContent {
    std::string icon;
    std::string title;
    std::string value;
    std::string detail;
    ControlCentreTone tone = ControlCentreTone::neutral;
};

struct OverviewStatus {
    ControlCentreServerState serverState = ControlCentreServerState::unknown;
    std::string connectionDetail;
    bool devicesLoading = false;
    std::int64_t keptDevices = 0;
    std::int64_t onlineDevices = 0;
    std::int64_t pendingChanges = 0;
    std::int64_t problems = 0;
};

// Server, point computers, sync queue and problems, in that order.
std::vector<StatusTileContent> overviewStatusTiles(const OverviewStatus& status);

enum class AttentionAction { none, diagnostics, users };
struct AttentionItem {
    std::string icon;
    std::string text;
    ControlCentreTone tone = ControlCentreTone::neutral;
    AttentionAction action = AttentionAction::none;
    friend bool operator==(const AttentionItem&, const AttentionItem&) = default;
};

struct AttentionFacts {
    ControlCentreServerState serverState = ControlCentreServerState::unknown;
    std::int64_t problems = 0;
    std::int64_t pendingChanges = 0;
    bool computersKnown = false;
    std::int64_t offlineComputers = 0;
    std::int64_t unboundAccounts = 0;
    std::int64_t lowStock = 0;
};

std::vector<AttentionItem> attentionItems(const AttentionFacts& facts);

// Basis points of the row (10000 = full) of an overview block at the
// available width: the status tiles quarter, attention and access half.
int overviewBlockWidth(const std::string& blockKey, int availableWidth);
// The overview's blocks in their order.
const std::vector<std::string>& overviewBlockKeys();

// "Оперативная сводка по точке «…» · все точки — выбор «Все точки» в меню"
// (without its pointer to the menu when the menu offers no «Все точки») or
// "Оперативная сводка по всем точкам".
std::string companyNowSubtitle(const std::string& currentPointName, bool allPointsChoice);

}  // namespace nurv
