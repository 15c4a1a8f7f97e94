#include "repairs/operations/vocabulary/repair_amounts.h"

#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "rentals/operations/store/encode_json_text_canonical.h"

#include <cmath>
#include <cstdint>

namespace nurv {

double roundQuantity(double x) { return std::round(x * 1000.0) / 1000.0; }

Json quantityJsonValue(double x) {
    const double rounded = roundQuantity(x);
    if (std::isfinite(rounded) && rounded == std::floor(rounded) && std::fabs(rounded) < 9.0e15) {
        return static_cast<std::int64_t>(rounded);
    }
    return rounded;
}

std::string randomShortHexSuffix() { return randomHexString(6); }

std::string computeCommandFingerprint(const Json& payload) { return sha256HexOfText(encodeJsonTextCanonical(payload)); }

}  // namespace nurv
