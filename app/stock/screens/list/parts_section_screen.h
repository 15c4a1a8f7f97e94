#pragma once
// The parts section of the shell's workspace: the parts list over the
// workspace's parts, bound to the shell's stock actions, the movement
// history and the supplier document import.

#include "shell/frame/section_screen_registry.h"
#include "stock/screens/import/galeon_import_flow.h"
#include "stock/screens/list/parts_list_screen.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace nurv {

class AppShellRuntime;
struct LoginRecord;

struct PartsSectionHooks {
    // The import's file choice and stage folder; a test's preset file.
    std::shared_ptr<GaleonImportHooks> import = std::make_shared<GaleonImportHooks>();
};

// What the signed-in user is offered in the list on the backend.
struct PartsListRights {
    bool canCreate = false;
    bool canOpenFromRow = false;
    bool canDelete = false;
    bool canWriteOff = false;
    bool canReceive = false;
    bool canTransfer = false;
    bool canImport = false;
    bool operator==(const PartsListRights&) const = default;
};
PartsListRights partsListRightsOf(const LoginRecord* login, BackendKind backend);

// The list's view of the shell now.
PartsListScreen partsListScreenOf(AppShellRuntime& runtime, QPointer<QWidget> context,
                                  std::shared_ptr<const GaleonImportHooks> importHooks);

// Adds the builder of `parts`.
void registerPartsSectionScreen(SectionScreenRegistry& registry, PartsSectionHooks hooks = {});

}  // namespace nurv
