#pragma once
// The analytics section in the shell: its screen built from the shell's
// state and handlers, refreshed in place when the workspace data change.

#include <functional>
#include <memory>

class QWidget;

namespace nurv {

class AppShellRuntime;
class SaveFileDialog;
class SectionScreenRegistry;
struct AnalyticsScreenInputs;

struct AnalyticsSectionServices {
    // The save-file dialog of the exports; none: the system dialog over the
    // screen's window.
    std::function<SaveFileDialog*()> saveDialog;
};

// The screen's inputs from the shell's state (the section frame's builder).
AnalyticsScreenInputs analyticsScreenInputs(AppShellRuntime& runtime, QWidget* screen,
                                            const std::shared_ptr<AnalyticsSectionServices>& services);

void registerAnalyticsSectionScreen(SectionScreenRegistry& registry, AnalyticsSectionServices services = {});

}  // namespace nurv
