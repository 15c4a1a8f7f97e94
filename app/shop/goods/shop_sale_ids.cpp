/*
 * Passes the random operation id through from the shared UUID generator.
 */
#include "shop/goods/shop_sale_ids.h"

#include "core/crypto/identifiers.h"

namespace nurv {

std::string randomUuidV4Text() { return generateUuidV4(); }

}  // namespace nurv
