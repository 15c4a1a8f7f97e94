#pragma once
// The words a person reads for the source of a cash operation (its
// `entity_type`, as the desk and the server write it).

#include <string>
#include <string_view>

namespace nurv {

// The Russian word of a source code ("rental" «Прокат», "repair_prepayment"
// «Предоплата ремонта», ...), matched trimmed and lower-cased; any other text
// comes back trimmed (a blank one as empty).
std::string cashSourceTypeWord(std::string_view code);

}  // namespace nurv
