#include "core/base/exception_text.h"

namespace nurv {

std::string exceptionText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // what-for-log: the raw text for log lines; a person reads personErrorText
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace nurv
