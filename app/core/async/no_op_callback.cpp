#include "core/async/no_op_callback.h"

namespace nurv {

QCoro::Task<void> noOpAsyncCallback() { co_return; }

}  // namespace nurv
