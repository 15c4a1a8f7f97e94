#pragma once
// The names staff read for the operations the desk queues (by their kind)
// and for the records it changes (by their entity type): a person never
// reads the kind or the type itself.

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// "приход товара" for "stock_receipt" and so on; none for a kind without a
// name.
std::optional<std::string> operationKindLabel(std::string_view kind);
// "карточка клиента" for "clients" and so on; none for a type without a
// name.
std::optional<std::string> recordTypeLabel(std::string_view type);
// The kind's name, else the type's; none when the key is neither.
std::optional<std::string> operationOrRecordLabel(std::string_view key);

}  // namespace nurv
