/*
 * Copies the payload of a cached service row into a ServiceRecord and gives the order in which
 * such records are listed.
 */
#include "cache/records/projections/service_projection.h"

#include "cache/records/values/payload_values.h"
#include "cache/records/values/row_value_rules.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

namespace nurv {

ServiceRecord projectServiceRecord(const CachedEntityRecord& row) {
    ServiceRecord service;
    service.id = entityNumber(row.entity_id);
    // The full entity id is kept beside the number derived from it, so the record can still be
    // traced to its cached row.
    service.local_ref = row.entity_id;
    service.local_state.clear();
    service.name = payloadText(row, "name");
    service.description = payloadText(row, "description");
    service.category = payloadText(row, "category");
    service.price = lenientMoneyOf(payloadValue(row, "price"));
    service.labor_minutes = readRoundedWholeNumber(payloadValue(row, "labor_minutes"));
    service.created_at = payloadOptionalText(row, "created_at");
    return service;
}

int compareServiceRecords(const ServiceRecord& a, const ServiceRecord& b) {
    // Names are compared only within one category; two records equal in both compare as zero.
    if (const int byCategory = compareUtf16(a.category, b.category); byCategory != 0) return byCategory;
    return compareUtf16(a.name, b.name);
}

}  // namespace nurv
