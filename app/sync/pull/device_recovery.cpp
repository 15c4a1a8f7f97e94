#include "sync/pull/device_recovery.h"

#include "core/base/errors.h"
#include "core/base/text.h"

namespace nurv {

bool isDeviceRejection(const std::exception& error) {
    const auto* http = dynamic_cast<const ApiHttpError*>(&error);
    if (http == nullptr || (http->status() != 401 && http->status() != 403)) return false;
    return toLowerText(http->body()).find("device") != std::string::npos;
}

bool isDeviceRejection(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return isDeviceRejection(caught);
    } catch (...) {
        return false;
    }
}

}  // namespace nurv
