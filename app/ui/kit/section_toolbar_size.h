#pragma once
// The size of a section screen's toolbar under the panel override of the
// workspace layout (its width and height factors in basis points).

#include <optional>

namespace nurv {

inline constexpr int kFullBasisPoints = 10000;

// The override saved for the toolbar's panel id at the layout scope's
// section and breakpoint.
struct PanelBasisPoints {
    int width = kFullBasisPoints;
    int height = kFullBasisPoints;
};

struct SectionToolbarSize {
    double width = 0;
    // Nothing keeps the toolbar's natural height.
    std::optional<double> height;
};

// `override` is nothing without a layout scope or without an override.
// Width: the available width × the width factor / 10000. Height: the
// screen height × the height factor / 10000, only with an override whose
// height factor is not 10000.
SectionToolbarSize sectionToolbarSize(const std::optional<PanelBasisPoints>& override, double availableWidth,
                                      double screenHeight);

}  // namespace nurv
