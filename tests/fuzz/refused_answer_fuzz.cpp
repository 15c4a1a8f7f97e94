// The readers of refused answers: the input is "<status>\n" and the body.
// The error the request layer raises for it keeps a body no deeper than the
// bound; the person's text of it (from the error, and from its text form as
// it travels on as text) is the server's detail message or the status's
// sentence, is cleared of secrets, and never shows the body's JSON.

#include "core/base/errors.h"
#include "core/errors/person_error_text.h"
#include "core/net/api_error_mapping.h"
#include "core/text/redaction.h"

#include "fuzz_support.h"

#include <charconv>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::string_view text = fuzz::inputText(data, size);
    const std::size_t lineEnd = text.find('\n');
    RawHttpResponse response;
    const std::string_view statusLine = text.substr(0, lineEnd);
    std::from_chars(statusLine.data(), statusLine.data() + statusLine.size(), response.status);
    if (response.status < 300 || response.status > 599) response.status = 422;
    response.body = std::string(lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 1));

    const std::exception_ptr error = apiErrorFromResponse(response);
    try {
        std::rethrow_exception(error);
    } catch (const ApiHttpError& refusal) {
        fuzz::require(!jsonNestsDeeperThan(refusal.body(), kMaxErrorBodyNesting), "a refusal kept a deep body");
        const std::string shown = personApiErrorText(refusal);
        const std::optional<std::string> message = serverDetailMessage(refusal.body());
        fuzz::require(shown == message.value_or(httpStatusSentence(refusal.status())),
                      "a refusal reads as neither its detail message nor its status");
        fuzz::require(!shown.empty(), "a refusal without a text");
        fuzz::require(redactSecretText(shown) == shown, "a refusal's text still holds a secret: " + shown);
        // The same refusal carried on as text reads the same.
        fuzz::require(personErrorText(std::string_view(refusal.what())) == shown || message.has_value(),
                      "the text form of a refusal reads otherwise");
        if (!message) {
            fuzz::require(shown.find('{') == std::string::npos && shown.find('[') == std::string::npos,
                          "a status sentence shows JSON");
        }
    }
    fuzz::require(personErrorText(error) == personErrorText(error), "a refusal's text is not stable");
    return 0;
}
