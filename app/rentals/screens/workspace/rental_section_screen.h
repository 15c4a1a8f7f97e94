#pragma once
// The screens of the rentals section for the shell's workspace: the rentals
// list over the rentals and bikes of the local data at the workspace's point,
// its row selection and notices bound to the shell.

#include "navigation/frame/windows_section_frame.h"
#include "rentals/screens/list/rentals_screen_config.h"

#include <map>

namespace nurv {

class AppShellRuntime;

// The list's data and callbacks over the shell's state now.
RentalsScreenConfig rentalsScreenConfigOf(AppShellRuntime& runtime);

// The rental section's builder; without the sign-in's preference store it
// builds nothing, so the section keeps its placeholder.
std::map<AppSection, SectionScreenBuilder> rentalSectionScreens(AppShellRuntime& runtime);

}  // namespace nurv
