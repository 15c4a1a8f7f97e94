#pragma once
// The built-in catalogues of the training tours and of the what's-new
// guide, and the application-wide what's-new controller.

#include "core/startup/guided_tour.h"
#include "core/startup/guided_tour_controller.h"

#include <vector>

namespace nurv {

// The six training tours in list order.
std::vector<GuidedTour> trainingTourCatalogue();

// The build's switch of the what's-new guide: off in this build, so the
// guide is unavailable and the quick actions offer no "whats_new" entry.
inline constexpr bool whatsNewEnabled = false;

// The three topics of release 3.0.41, each after the four steps to a
// repair's menu.
std::vector<GuidedTour> whatsNewTourCatalogue();
// A what's-new controller of its own (its marks in memory only).
GuidedTourController makeWhatsNewController(bool available);
// The one what's-new controller, built at first use with the build's switch.
GuidedTourController& whatsNewGuide();

}  // namespace nurv
