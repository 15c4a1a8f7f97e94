#pragma once
// The section switch: the screen the frame shows for the selected section.
// Home, cash, payroll and partners are assembled here; every other section
// takes its screen from the registry, or a placeholder keyed by the section
// until its subsystem registers one.

#include "navigation/frame/windows_section_frame.h"

#include <functional>

class QWidget;

namespace nurv {

// "section_placeholder_" + section key.
QWidget* sectionPlaceholder(AppSection section);
QWidget* buildSectionScreen(const WindowsSectionFrame& frame);

// A section screen that can take fresh workspace data in place (keeping what
// the user typed, filtered or scrolled) carries its refresh; the frame's
// owner calls it after the workspace lists changed instead of building the
// screen anew. The refresh lives as long as the screen.
void setSectionScreenRefresh(QWidget* screen, std::function<void()> refresh);
// Runs the screen's refresh; false when it has none (build it anew).
bool refreshSectionScreen(QWidget* screen);

}  // namespace nurv
