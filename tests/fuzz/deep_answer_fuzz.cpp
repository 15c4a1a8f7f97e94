// Deeply nested server answers, built from a short input so that a campaign
// spends its time on shapes rather than on copying brackets: the first three
// bytes give the depth, the fourth the shape of each level (an array, an
// object member, a "detail" object, or a string that looks like brackets),
// the fifth the status class, and the rest is the innermost text.
// Whatever the depth, decoding and the readers of refused answers end with a
// value, a FormatError or an HTTP error whose body nests no deeper than the
// bound, and never overflow the stack.
//
// The depth lies within 32 levels past the bound (0..288, from the second
// and third bytes: a body nested within the bound, at it or past it) unless
// the first byte is FF and the second the exclusive or of all the bytes after
// it: that marks a deep case of 100 000 to 300 000 levels (by the third byte)
// for the stack. Such a body is megabytes, which the readers and the
// redaction of a refusal take up to two seconds over under the fuzz build's
// instrumentation, so the check byte keeps the campaign's mutants of a deep
// seed shallow (all but one in 256) and the campaign spends its time around
// the bound; the deep seeds run whole at the start of every campaign and in
// every corpus replay. With any input's depth up to 300 000, a random input
// averaged 150 000 levels and the target ran 3 inputs a second.
//
// Rate: 350 to 550 inputs a second on one core of the shared machine (25 s
// from the seeds, the deep ones included), under 1 000 because a body near
// the bound is several kilobytes and a refused one is redacted twice (in the
// decoder's refusal and in apiErrorFromResponse), every byte through the
// coverage instrumentation's comparisons: the redaction takes 70 % of the
// time.

#include "core/base/errors.h"
#include "core/errors/person_error_text.h"
#include "core/net/api_error_mapping.h"

#include "fuzz_support.h"

#include <string>

namespace nurv {
namespace {

// The exclusive or of the bytes after the second.
unsigned char checkByteOf(const std::uint8_t* data, std::size_t size) {
    unsigned char check = 0;
    for (std::size_t i = 2; i < size; ++i) check ^= data[i];
    return check;
}

std::string buildBody(std::size_t depth, unsigned char shape, std::string_view inner) {
    std::string open;
    std::string close;
    switch (shape % 4) {
        case 0:
            open = "[";
            close = "]";
            break;
        case 1:
            open = R"({"a":)";
            close = "}";
            break;
        case 2:
            open = R"({"detail":{"code":"x","message":)";
            close = "}}";
            break;
        default:
            open = R"(["[{",)";
            close = R"(,"}]"])";
            break;
    }
    std::string body;
    body.reserve(depth * (open.size() + close.size()) + inner.size());
    for (std::size_t i = 0; i < depth; ++i) body += open;
    body += inner;
    for (std::size_t i = 0; i < depth; ++i) body += close;
    return body;
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    if (size < 5) return 0;
    const std::size_t selector = static_cast<std::size_t>(data[1]) << 8 | data[2];
    const bool deep = data[0] == 0xFF && data[1] == checkByteOf(data, size);
    const std::size_t depth = deep ? 100000 + static_cast<std::size_t>(data[2]) * 200000 / 255
                                   : selector % (static_cast<std::size_t>(kMaxServerJsonNesting) + 33);
    constexpr int statuses[] = {200, 409, 422, 426, 503};
    RawHttpResponse response;
    response.status = statuses[data[4] % 5];
    response.body = buildBody(depth, data[3], fuzz::inputText(data + 5, size - 5));
    const bool tooDeep = jsonNestsDeeperThan(response.body, kMaxServerJsonNesting);
    try {
        const Json answer = decodeApiResponseOrThrow(response);
        fuzz::require(!tooDeep, "an answer nested past the bound was taken");
        fuzz::require(answer.is_object(), "an answer decoded to no object");
    } catch (const ApiHttpError& refusal) {
        fuzz::require(!jsonNestsDeeperThan(refusal.body(), kMaxErrorBodyNesting), "a refusal kept a deep body");
        fuzz::require(!personErrorText(std::current_exception()).empty(), "a refusal without a text");
    } catch (const FormatError&) {
        // Not JSON, not UTF-8, or nested too deep.
    }
    const std::exception_ptr refusal = apiErrorFromResponse(response);
    fuzz::require(!personErrorText(refusal).empty(), "a refusal without a text");
    static_cast<void>(serverDetailMessage(response.body));
    return 0;
}
