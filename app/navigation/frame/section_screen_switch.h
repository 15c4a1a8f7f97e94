#pragma once
// The section switch: the screen the frame shows for the selected section.
// Home, cash, payroll and partners are assembled here; every other section
// takes its screen from the registry, or a placeholder keyed by the section
// until its subsystem registers one.

#include "navigation/frame/windows_section_frame.h"

class QWidget;

namespace nurv {

// "section_placeholder_" + section key.
QWidget* sectionPlaceholder(AppSection section);
QWidget* buildSectionScreen(const WindowsSectionFrame& frame);

}  // namespace nurv
