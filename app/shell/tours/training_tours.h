#pragma once
// The built-in catalogue of training tours and the application-wide
// controller that runs it.

#include "core/startup/guided_tour.h"

#include <vector>

namespace nurv {

// The six training tours in list order.
std::vector<GuidedTour> trainingTourCatalogue();

}  // namespace nurv
