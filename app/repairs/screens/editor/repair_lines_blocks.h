#pragma once
// The works («Услуги») and parts («Запчасти») blocks of the repair editor:
// a pick button with the summary, and the chosen lines with a remove
// button each. The texts are pure functions, the blocks rebuilt from them.

#include "cache/records/part_stock_record.h"
#include "cache/records/service_record.h"
#include "repairs/operations/editor/repair_editor_state.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace nurv {

std::string repairServiceLineTitle(const ServiceRecord& service, std::int64_t count);
std::string repairServiceLineSubtitle(const ServiceRecord& service, std::int64_t count);
std::string repairPartLineTitle(const PartStockRecord& part, std::int64_t count);
std::string repairPartLineSubtitle(const PartStockRecord& part, std::int64_t count);
// "3 шт. · 2 500 ₽ · 1 ч 30 мин", else "Услуги не выбраны".
std::string repairServicesSummary(const std::vector<ServiceRecord>& catalog, const RepairQuantities& counts);
// "2 поз. · 1 200 ₽", else "Запчасти не выбраны".
std::string repairPartsSummary(const std::vector<PartStockRecord>& parts, const RepairQuantities& counts);
// For each entry whose returned count differs from the current one, in list
// order, the setter with the returned count (a missing one counts 0).
void applyPickedRepairCounts(const std::vector<std::int64_t>& ids, const RepairQuantities& current,
                             const RepairQuantities& returned,
                             const std::function<void(std::int64_t id, std::int64_t count)>& set);

struct RepairLinesBlockInputs {
    std::vector<ServiceRecord> services;
    RepairQuantities serviceQuantities;
    std::vector<PartStockRecord> parts;
    RepairQuantities partQuantities;
    bool readOnly = false;
    std::function<void()> pickServices;
    std::function<void()> pickParts;
    std::function<void(std::int64_t serviceId, std::int64_t count)> setRepairServiceQuantity;
    std::function<void(const PartStockRecord& part, std::int64_t count)> setRepairPartQuantity;
};

// Both blocks, 10 apart.
QWidget* buildRepairLinesBlocks(const RepairLinesBlockInputs& inputs, QWidget* parent);

}  // namespace nurv
