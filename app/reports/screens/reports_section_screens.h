#pragma once
// Mounts the reports section (its screen, the evening report run of the home
// quick action and the shift close) and the export section in the shell's
// section registry.

#include <functional>

namespace nurv {

class ReportClipboard;
class SaveFileDialog;
class SectionScreenRegistry;

struct ReportsSectionOptions {
    // Where report texts go; none: the system clipboard.
    ReportClipboard* clipboard = nullptr;
    // Where the CSV exports ask for their path; none: the system dialog.
    SaveFileDialog* saveDialog = nullptr;
};

void registerReportsSectionScreens(SectionScreenRegistry& registry, ReportsSectionOptions options = {});

}  // namespace nurv
