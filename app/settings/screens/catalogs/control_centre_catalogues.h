#pragma once
// The control centre's catalogue and settings pages over the shell's
// runtime: «Справочники» (the business catalogues), «Касса и смены» and
// «Клиенты и документы», each offered only when the login may open
// something in it.

#include "settings/screens/catalogs/catalogue_sections.h"

namespace nurv {

class AppShell;
class AppShellRuntime;
struct ControlCentreRentalPages;

// The builders' inputs for the signed-in login of the runtime.
CatalogueSectionInputs catalogueSectionInputs(AppShellRuntime& runtime, const ControlCentreRentalPages& rental);

// Sets the runtime's control centre catalogue pages.
void installControlCentreCataloguePages(AppShell& shell);

}  // namespace nurv
