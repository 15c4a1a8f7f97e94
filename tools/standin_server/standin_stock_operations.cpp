// Stock at the stand-in: receipts onto stock, write-offs and counted
// corrections of the parts of a point. Every line is checked before any
// part changes.

#include "standin_operation_support.h"

#include <cmath>
#include <vector>

namespace nurv::standin {

namespace {

struct StockLineChange {
    StoredEntity part;
    double after = 0;
    std::int64_t stockRevision = 0;
};

double partQuantity(const StoredEntity& part) {
    if (part.payload.contains("qty")) return operationAmount(part.payload, "qty");
    return operationAmount(part.payload, "quantity");
}

Json quantityJson(double value) {
    if (value == std::floor(value) && std::fabs(value) < 9.0e15) return Json(static_cast<std::int64_t>(value));
    return Json(value);
}

Json stockOperation(OperationRun& run, const std::string& kind) {
    const Json lines = operationMember(run.payload, "lines", Json::array());
    if (!lines.is_array() || lines.empty())
        throw StandinRefusal("payload_validation_error", "В складской операции нет строк.");
    std::vector<StockLineChange> changes;
    for (const Json& line : lines) {
        const StoredEntity part = requireLiveEntity(run.state, "parts", operationText(line, "part_id"),
                                                    "operational_record_not_found", "Запчасть не найдена на сервере.");
        const double before = partQuantity(part);
        const std::int64_t revision = static_cast<std::int64_t>(operationAmount(part.payload, "stock_revision"));
        double after = before;
        if (kind == "stock_receipt") {
            after = before + operationAmount(line, "quantity");
        } else if (kind == "stock_writeoff") {
            after = before - operationAmount(line, "quantity");
            if (after < -0.0001) throw StandinRefusal("insufficient_stock", "Недостаточно товара на складе.");
        } else {
            if (static_cast<std::int64_t>(operationAmount(line, "expected_stock_revision", -1)) != revision)
                throw StandinRefusal("stock_revision_conflict", "Остаток изменился на сервере.");
            after = operationAmount(line, "counted_quantity");
        }
        changes.push_back({part, after > 0 ? after : 0.0, revision + 1});
    }
    Json result = Json::array();
    for (const StockLineChange& change : changes) {
        const StoredEntity written =
            mergeEntity(run, "parts", change.part.id,
                        Json{{"qty", quantityJson(change.after)}, {"stock_revision", change.stockRevision}});
        result.push_back(Json{{"part_id", written.id},
                              {"qty", written.payload.value("qty", Json())},
                              {"stock_revision", change.stockRevision}});
    }
    return Json{{"parts", result}};
}

Json stockReceipt(OperationRun& run) { return stockOperation(run, "stock_receipt"); }
Json stockWriteOff(OperationRun& run) { return stockOperation(run, "stock_writeoff"); }
Json stockCorrection(OperationRun& run) { return stockOperation(run, "stock_correction"); }

}  // namespace

const std::vector<OperationKindEntry>& stockOperationKinds() {
    static const std::vector<OperationKindEntry> kinds = {
        {"stock_receipt", stockReceipt},
        {"stock_writeoff", stockWriteOff},
        {"stock_correction", stockCorrection},
    };
    return kinds;
}

}  // namespace nurv::standin
