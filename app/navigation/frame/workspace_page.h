#pragma once
// The page builder's decisions on every rebuild of the shell: which page the
// window shows, which layout-editor surface the workspace carries, the
// selected section after its fallback, and the keys that give keyed views a
// fresh state per login, user and point.

#include "core/base/enum_text.h"
#include "core/enums/enums_navigation.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct LoginRecord;

NURV_ENUM(WorkspacePage, partnerCabinet, login, workspace);

// Partner cabinet for the role code "partner" (trimmed, lower-cased), the
// login page without a login record, else the workspace.
WorkspacePage chooseWorkspacePage(const LoginRecord* login);

// editor for a super-administrator with the editor open, entry for one on
// the settings section with it closed, else hidden.
WindowsLayoutEditorSurface windowsLayoutEditorSurface(const LoginRecord* login, bool editorOpen,
                                                      AppSection selectedSection);

// The shell's section when the user may open it, else home.
AppSection selectedWorkspaceSection(AppSection shellSection, const std::function<bool(AppSection)>& canAccess);
// The 24 sections in their order, each kept when `canShow` allows it.
std::vector<AppSection> sectionsUserMaySee(const std::function<bool(AppSection)>& canShow);

// A value as text in a key; an absent one is the four letters null.
std::string keyPart(const std::optional<std::string>& value);
std::string keyPart(const std::optional<std::int64_t>& value);

// "partner:", "partner-manager:", "rental-documents:"
// followed by the user id text and the login generation.
std::string partnerWorkspaceKey(const std::optional<std::string>& userIdText, std::int64_t loginGeneration);
std::string partnerManagerWorkspaceKey(const std::optional<std::string>& userIdText, std::int64_t loginGeneration);
std::string rentalDocumentsPanelKey(const std::optional<std::string>& userIdText, std::int64_t loginGeneration);
// "workbench:" + (user id text, else the login record id) + ":" + generation.
std::string workbenchKey(const std::optional<std::string>& userIdText, std::int64_t loginRecordId,
                         std::int64_t loginGeneration);

inline constexpr const char* kOpenLayoutEditorKey = "open_windows_layout_editor";
inline constexpr const char* kPartnersWorkspaceKey = "partners_workspace";

}  // namespace nurv
