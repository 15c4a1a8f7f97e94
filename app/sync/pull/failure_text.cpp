#include "sync/pull/failure_text.h"

namespace nurv {

std::string failureText(const std::exception_ptr& failure, const std::string& fallback) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        // what-for-log: the raw text for log lines; a person reads personErrorText
        return error.what();
    } catch (...) {
        return fallback;
    }
}

}  // namespace nurv
