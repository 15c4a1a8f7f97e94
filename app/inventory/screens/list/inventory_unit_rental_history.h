#pragma once
// The bike card's rental history of one unit: "История проката" over the
// unit's five newest rentals (each opens that rental), "Вся история · N"
// with the whole list in a dialog, or the text of why there is none.

#include "cache/records/rental_record.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace nurv {

class Clock;

inline constexpr int kInventoryRentalHistoryRows = 5;
inline constexpr const char* kInventoryHistoryAfterSyncText = "История появится после синхронизации этой единицы.";
inline constexpr const char* kInventoryHistoryReadFailedText = "Не удалось прочитать историю проката.";
inline constexpr const char* kInventoryHistoryEmptyText = "Ещё не катался.";

// What the card gives the section.
struct InventoryUnitRentalHistory {
    std::string serverId;  // the unit's local_ref; empty: never synchronised
    // The unit's rentals by its server id, newest first; a failure throws.
    std::function<std::vector<RentalRecord>(const std::string& serverId)> loader;
    std::function<void(const RentalRecord&)> onOpen;
    std::int64_t revision = 0;
};

// "Вся история · " and the count.
std::string inventoryRentalHistoryMoreText(std::size_t count);

class InventoryUnitRentalHistoryView final : public QWidget {
    Q_OBJECT
public:
    explicit InventoryUnitRentalHistoryView(InventoryUnitRentalHistory history, const Clock* clock = nullptr,
                                            QWidget* parent = nullptr);

    // Reads again when the unit's server id or revision changed.
    void setHistory(InventoryUnitRentalHistory history);
    // The rentals read, none while the read runs, failed or never started.
    const std::optional<std::vector<RentalRecord>>& rentals() const { return rentals_; }
    // Opens the dialog "История проката · N" over all rentals read.
    void showAllRentals();

private:
    void startRead();
    void finishRead(int generation);
    void rebuildBody();

    InventoryUnitRentalHistory history_;
    const Clock* clock_;
    QVBoxLayout* body_ = nullptr;
    int generation_ = 0;
    bool reading_ = false;
    bool failed_ = false;
    std::optional<std::vector<RentalRecord>> rentals_;
};

}  // namespace nurv
