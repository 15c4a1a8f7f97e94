// Rejection messages over any failure text and stored answer: the message
// and the payload search never fail, the message is never empty, and a
// message built from valid UTF-8 is valid UTF-8.

#include "core/base/text.h"
#include "core/errors/rejection_payload.h"
#include "core/errors/server_rejection.h"

#include "fuzz_support.h"

namespace nurv {
namespace {

void checkMessage(const Json& error, const std::optional<std::string>& detail, bool validInput) {
    std::string message;
    try {
        message = describeServerRejection(error, detail);
    } catch (...) {
        fuzz::finding("describeServerRejection raised");
    }
    fuzz::require(!message.empty(), "empty rejection message");
    if (validInput) fuzz::require(isValidUtf8(message), "rejection message is not UTF-8");
}

void checkPayloadSearch(const Json& value) {
    try {
        (void)decodeErrorDetailJson(value);
        (void)findServerPayload(value);
        (void)findBikePayload(value);
    } catch (...) {
        fuzz::finding("payload search raised");
    }
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::string_view text = fuzz::inputText(data, size);
    const bool valid = isValidUtf8(text);
    // The first line is the error text, the rest the detail.
    const std::size_t split = text.find('\n');
    const std::string error(text.substr(0, split));
    const std::optional<std::string> detail =
        split == std::string_view::npos ? std::nullopt : std::optional<std::string>(text.substr(split + 1));
    checkMessage(Json(error), detail, valid);
    checkMessage(Json(std::string(text)), std::nullopt, valid);
    checkPayloadSearch(Json(std::string(text)));
    if (const std::optional<Json> json = fuzz::inputJson(data, size)) {
        checkMessage(*json, detail, valid);
        checkPayloadSearch(*json);
    }
    return 0;
}
