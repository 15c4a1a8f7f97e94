#include "sync/transport/server_response_text.h"

#include "core/base/value_text_form.h"

namespace nurv {

std::string serverResponseText(const Json& answer) {
    return answer.is_object() ? answer.dump() : valueTextForm(answer);
}

}  // namespace nurv
