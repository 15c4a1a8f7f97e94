#include "sync/pull/failure_text.h"

namespace nurv {

std::string failureText(const std::exception_ptr& failure, const std::string& fallback) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return fallback;
    }
}

}  // namespace nurv
