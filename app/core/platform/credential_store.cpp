#include "core/platform/credential_store.h"

#include "core/base/text.h"

namespace nurv {

bool isSafeCredentialTarget(std::string_view target) {
    const std::size_t units = utf16Length(target);
    return units >= 1 && units <= kCredentialTargetMaxUnits;
}

}  // namespace nurv
