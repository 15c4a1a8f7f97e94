// decodeBase64 over any text: bytes or a FormatError, and the bytes written
// as URL-safe base64 read back unchanged.

#include "core/base/errors.h"
#include "core/text/base64.h"

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::string_view text = fuzz::inputText(data, size);
    try {
        const std::string bytes = decodeBase64(text);
        fuzz::require(decodeBase64(encodeBase64Url(bytes)) == bytes, "base64 does not read back");
    } catch (const FormatError&) {
    }
    fuzz::require(decodeBase64(encodeBase64Url(text)) == text, "written base64 does not read back");
    return 0;
}
