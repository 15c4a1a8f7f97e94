/*
 * Scales the available width, and on request the screen height, by an override's factors.
 */
#include "ui/kit/section_toolbar_size.h"

namespace nurv {

SectionToolbarSize sectionToolbarSize(const std::optional<PanelBasisPoints>& override, double availableWidth,
                                      double screenHeight) {
    const PanelBasisPoints factors = override.value_or(PanelBasisPoints{});
    SectionToolbarSize size;
    size.width = availableWidth * factors.width / kFullBasisPoints;
    // Without an override, or with a full height factor, the height is left unset.
    if (override && factors.height != kFullBasisPoints) size.height = screenHeight * factors.height / kFullBasisPoints;
    return size;
}

}  // namespace nurv
