/*
 * Holds the one CatalogGlobals, built on first call and shared by reference.
 */
#include "navigation/workspace/workspace_state.h"

namespace nurv {

CatalogGlobals& catalogGlobals() {
    static CatalogGlobals globals;
    return globals;
}

}  // namespace nurv
