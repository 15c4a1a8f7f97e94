#pragma once
// A caught failure's own text for a log line: its what() without markup and
// with secrets redacted, where a screen shows a sentence in its place.

#include "core/base/exception_text.h"
#include "core/text/plain_error_text.h"
#include "core/text/redaction.h"

#include <exception>
#include <string>

namespace nurv {

inline std::string failureLogText(const std::exception_ptr& failure) {
    // what-for-log: for log lines only; a person reads personRefusalShown
    return redactSecretText(plainErrorText(exceptionText(failure)));
}

}  // namespace nurv
