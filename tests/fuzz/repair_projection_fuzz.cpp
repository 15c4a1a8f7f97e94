// The repair projection over arbitrary cached rows: the document names a
// repair payload, its service and part lines, and the catalogue's parts and
// services. Whatever the numbers, the projection neither throws nor loops
// or allocates by them: each line puts at most kMaxRepairLineEntries entries
// in its id list.

#include "cache/records/projections/part_stock_projection.h"
#include "cache/records/projections/repair_projection.h"
#include "cache/records/projections/service_projection.h"
#include "cache/store/cached_entity_record.h"
#include "core/json/lenient_values.h"
#include "core/json/loose_json.h"

#include "fuzz_support.h"

#include <algorithm>
#include <string>
#include <vector>

namespace nurv {
namespace {

// The objects of a member that is a list of objects (an object alone is a
// list of one).
std::vector<Json> objectsAt(const Json& document, const char* key) {
    const Json& value = document.is_object() ? document.value(key, Json()) : Json();
    std::vector<Json> objects = jsonObjectList(value);
    if (value.is_object()) objects.push_back(value);
    return objects;
}

std::vector<CachedEntityRecord> linesOf(const Json& document, const char* key, const char* type) {
    std::vector<CachedEntityRecord> lines;
    for (const Json& payload : objectsAt(document, key)) {
        CachedEntityRecord line;
        line.entity_type = type;
        line.entity_id = jsonTextForm(payload.value("id", Json()));
        line.payload = payload;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::size_t entriesOf(const std::string& ids) {
    return ids.empty() ? 0 : static_cast<std::size_t>(std::count(ids.begin(), ids.end(), ',')) + 1;
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::optional<Json> document = fuzz::inputJson(data, size);
    if (!document || !document->is_object()) return 0;
    CachedEntityRecord repair;
    repair.entity_type = "repairs";
    repair.entity_id = jsonTextForm(document->value("id", Json()));
    const Json& payload = document->value("repair", Json());
    repair.payload = payload.is_object() ? payload : Json::object();

    const std::vector<CachedEntityRecord> services = linesOf(*document, "services", "repair_services");
    const std::vector<CachedEntityRecord> partLines = linesOf(*document, "parts", "repair_parts");
    const RentalPointsByExternalId noPoints;
    CachedPartsMap parts;
    for (const CachedEntityRecord& row : linesOf(*document, "catalogue_parts", "parts"))
        parts.insert_or_assign(row.entity_id, projectPartStockRecord(row, noPoints, row.payload));
    CachedServicesMap servicesById;
    for (const CachedEntityRecord& row : linesOf(*document, "catalogue_services", "services"))
        servicesById.insert_or_assign(row.entity_id, projectServiceRecord(row));

    const RepairRecord record =
        projectRepairRecord(repair, services, partLines, {}, {}, {}, parts, servicesById, servicesById);
    const std::size_t most = static_cast<std::size_t>(kMaxRepairLineEntries);
    fuzz::require(entriesOf(record.parts_ids) <= most * partLines.size(), "parts_ids past its bound");
    fuzz::require(entriesOf(record.service_ids) <= most * services.size(), "service_ids past its bound");
    return 0;
}
