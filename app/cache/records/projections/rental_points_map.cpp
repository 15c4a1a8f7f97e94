/*
 * Resolves a payload's point reference through its text form, neither trimmed nor case-folded
 * here; null is answered before the lookup.
 */
#include "cache/records/projections/rental_points_map.h"

#include "core/base/value_text_form.h"

namespace nurv {

const RentalPoint* findReferencedPoint(const RentalPointsByExternalId& points, const Json& reference) {
    if (reference.is_null()) return nullptr;
    const auto found = points.find(valueTextForm(reference));
    return found == points.end() ? nullptr : &found->second;
}

}  // namespace nurv
