#include "sync/bootstrap/logged_load.h"

#include "core/errors/person_error_text.h"
#include "core/text/redaction.h"
#include "sync/pull/failure_text.h"

#include <exception>

namespace nurv {

QCoro::Task<int> runLoggedLoad(LoggedLoadContext context, std::string name, std::function<QCoro::Task<int>()> loader) {
    std::exception_ptr failure;
    int count = 0;
    try {
        count = co_await loader();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (context.appendDebugLog) context.appendDebugLog("load:" + name + " ok count=" + std::to_string(count));
        co_return count;
    }
    const std::string error = personErrorText(failure);
    if (context.errors != nullptr) context.errors->push_back(redactSecretText(name + ": " + error));
    if (context.appendDebugLog) context.appendDebugLog(redactSecretText("load:" + name + " error=" + error));
    co_return -1;
}

}  // namespace nurv
