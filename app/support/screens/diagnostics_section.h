#pragma once
// The diagnostics screen in the workspace section "diagnostics" and on the
// control centre's page "diagnostics".

namespace nurv {

class SectionScreenRegistry;

// Registers the section's builder; the builder's runtime gets the control
// centre's diagnostics page.
void registerDiagnosticsSectionScreens(SectionScreenRegistry& registry);

}  // namespace nurv
