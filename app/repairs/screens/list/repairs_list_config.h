#pragma once
// What the shell hands the repairs list on every rebuild: the workspace's
// repairs, services and parts, the selection and busy flag, the history
// paging, the rights and the operations the toolbar and the row menu start.
// An absent operation hides its control.

#include "cache/records/part_stock_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/service_record.h"
#include "session/access/section_access.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

using RepairAction = std::function<void(const RepairRecord&)>;
using RepairCheck = std::function<bool(const RepairRecord&)>;

struct RepairsListConfig {
    std::shared_ptr<const std::vector<RepairRecord>> repairs;
    // The stamp of the rows' state (SharedRows::stamp()); 0 when unknown.
    std::uint64_t repairsStamp = 0;
    std::shared_ptr<const std::vector<ServiceRecord>> services;
    std::shared_ptr<const std::vector<PartStockRecord>> parts;
    std::optional<RepairRecord> selectedRepair;
    bool busy = false;
    bool hasMoreHistory = false;
    bool historyLoading = false;
    std::function<void()> loadMoreRepairHistory;

    // Rights: the edit right of the repairs section, an administrator login,
    // and that right as an administrator.
    bool canEditRepairs = false;
    bool administrator = false;
    bool canEditRepairsAsAdmin = false;

    RepairAction select;
    RepairAction openNewRepairDraft;
    std::function<void()> startNewRepair;
    RepairAction openWarranty;
    RepairCheck canStartWarrantyReturn;
    RepairAction cancel;
    // The first reason the repair cannot be cancelled, or none.
    std::function<std::optional<std::string>(const RepairRecord&)> cancellationBlockReason;
    RepairAction refundThroughRegister;
    RepairCheck registerAtPoint;
    RepairAction reprintReceipt;
    RepairAction takePrepayment;
    RepairAction issue;
    std::function<void(const RepairRecord&, const std::string& status)> changeRepairStatusAudited;
    std::function<void(const RepairRecord&, const std::string& label, const std::string& status)> changePayment;
    std::function<AccessDecision(const RepairRecord&)> deleteAccess;
    RepairAction deleteRepair;
    std::function<void()> refresh;
};

}  // namespace nurv
