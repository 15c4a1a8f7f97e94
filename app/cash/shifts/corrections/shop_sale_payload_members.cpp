/*
 * Scans an object's members once against a fixed table of names and stores the address of each
 * value found, so reading many members costs one pass. A name that is absent leaves its pointer
 * null.
 */
#include "cash/shifts/corrections/shop_sale_payload_members.h"

#include <array>
#include <string_view>

namespace nurv {

namespace {

struct MemberSlot {
    std::string_view key;
    Json* ShopSalePayloadMembers::*slot;
};

// The size must match the rows: a spare entry would have an empty key and a null member pointer,
// which a member named "" would reach.
constexpr std::array<MemberSlot, 15> kMemberSlots{{
    {"id", &ShopSalePayloadMembers::id},
    {"kind", &ShopSalePayloadMembers::kind},
    {"status", &ShopSalePayloadMembers::status},
    {"payload_json", &ShopSalePayloadMembers::payloadJson},
    {"point_id", &ShopSalePayloadMembers::pointId},
    {"occurred_at", &ShopSalePayloadMembers::occurredAt},
    {"cash_entries", &ShopSalePayloadMembers::cashEntries},
    {"stock_lines", &ShopSalePayloadMembers::stockLines},
    {"lines", &ShopSalePayloadMembers::lines},
    {"inventory_sale", &ShopSalePayloadMembers::inventorySale},
    {"sold_inventory_id", &ShopSalePayloadMembers::soldInventoryId},
    {"total_amount", &ShopSalePayloadMembers::totalAmount},
    {"bonus_amount", &ShopSalePayloadMembers::bonusAmount},
    {"employee_id", &ShopSalePayloadMembers::employeeId},
    {"client_id", &ShopSalePayloadMembers::clientId},
}};

}  // namespace

// The pointers lead into the caller's object, so it must outlive them.
ShopSalePayloadMembers shopSalePayloadMembers(Json& object) {
    ShopSalePayloadMembers members;
    // get_ref would throw on a list or a text.
    if (!object.is_object()) return members;
    for (auto& [key, value] : object.get_ref<Json::object_t&>()) {
        for (const MemberSlot& member : kMemberSlots) {
            if (member.key != key) continue;
            // The first member of a name, as find() gives it.
            if (members.*member.slot == nullptr) members.*member.slot = &value;
            break;
        }
    }
    return members;
}

}  // namespace nurv
