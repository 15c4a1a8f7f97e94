// The rule distribution's delivery as the server answers it: the envelope
// with the head, the page and the signed packages as bounded texts. It is
// read or refused with "Signed rule distribution response rejected." (a
// FormatError); a delivery that is read keeps every part within its bounds.

#include "core/base/errors.h"
#include "rules/distribution/distribution_delivery.h"

#include "fuzz_support.h"

namespace nurv {
namespace {

void readDelivery(const Json& answer, const std::string& requestId) {
    try {
        const RuleDistributionDelivery delivery = parseRuleDistributionDelivery(answer, requestId);
        const RuleDistributionPayload& payload = delivery.payload;
        fuzz::require(payload.packageBytes != nullptr, "a delivery without its package list");
        fuzz::require(payload.packageBytes->size() <= kRuleDistributionMaxPackages, "too many packages");
        fuzz::require(payload.pageBytes.size() <= kDistributionPageMaxTextBytes, "a page beyond its bound");
        for (const std::string& package : *payload.packageBytes) fuzz::require(!package.empty(), "an empty package");
    } catch (const FormatError& error) {
        fuzz::require(std::string(error.what()) == "Signed rule distribution response rejected.",
                      std::string("refused otherwise: ") + error.what());
    }
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::optional<Json> answer = fuzz::inputJson(data, size);
    if (!answer) return 0;
    readDelivery(*answer, "6f1c2b6a-3d4e-4f50-8a61-7b8c9d0e1f20");
    if (const std::optional<std::string> id = memberString(*answer, "request_id")) readDelivery(*answer, *id);
    return 0;
}
