/*
 * Decides whether the odometer dialog must be asked and passes on its answer. Callers must tell an
 * empty list, meaning nothing to ask, from none, meaning stop.
 */
#include "rentals/operations/inputs/collect_odometer_readings.h"

namespace nurv {

std::string odometerCapabilityKey(const std::string& serverBaseAddress) {
    return "rental.odometer.capability.v1." + serverBaseAddress;
}

QCoro::Task<std::optional<Json>> collectOdometerReadings(const OdometerReadingsContext* context, Json items,
                                                         bool returnMode) {
    if (!items.is_array() || items.empty()) co_return Json::array();
    const std::optional<std::string> flag =
        context->readAppMetaValue ? context->readAppMetaValue(odometerCapabilityKey(context->serverBaseAddress))
                                  : std::nullopt;
    // An absent flag and any value other than "1" both skip the question.
    if (flag != std::optional<std::string>("1")) co_return Json::array();
    if (!context->hasWindowContext || !context->hasWindowContext() || !context->showOdometerDialog) {
        co_return std::nullopt;
    }
    // Taken before the wait because the login can change while the dialog is open. Without a
    // loginGeneration callback both values are 0 and the comparison passes.
    const std::int64_t generation = context->loginGeneration ? context->loginGeneration() : 0;
    std::optional<Json> readings = co_await context->showOdometerDialog(items, returnMode);
    const std::int64_t after = context->loginGeneration ? context->loginGeneration() : 0;
    if (!readings || after != generation) co_return std::nullopt;
    co_return readings;
}

}  // namespace nurv
