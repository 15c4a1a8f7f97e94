#include "navigation/frame/workspace_page.h"

#include "session/records/login_record.h"
#include "session/records/role_words.h"

namespace nurv {

WorkspacePage chooseWorkspacePage(const LoginRecord* login) {
    if (login != nullptr && lowerTrimmedRole(login->role) == "partner") return WorkspacePage::partnerCabinet;
    if (login == nullptr) return WorkspacePage::login;
    return WorkspacePage::workspace;
}

WindowsLayoutEditorSurface windowsLayoutEditorSurface(const LoginRecord* login, bool editorOpen,
                                                      AppSection selectedSection) {
    if (!isSuperAdminLogin(login)) return WindowsLayoutEditorSurface::hidden;
    if (editorOpen) return WindowsLayoutEditorSurface::editor;
    return selectedSection == AppSection::settings ? WindowsLayoutEditorSurface::entry
                                                   : WindowsLayoutEditorSurface::hidden;
}

AppSection selectedWorkspaceSection(AppSection shellSection, const std::function<bool(AppSection)>& canAccess) {
    return canAccess && canAccess(shellSection) ? shellSection : AppSection::home;
}

std::vector<AppSection> sectionsUserMaySee(const std::function<bool(AppSection)>& canShow) {
    std::vector<AppSection> sections;
    for (const AppSection section : enumValues<AppSection>()) {
        if (canShow && canShow(section)) sections.push_back(section);
    }
    return sections;
}

std::string keyPart(const std::optional<std::string>& value) { return value ? *value : std::string("null"); }

std::string keyPart(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : std::string("null");
}

namespace {

std::string userKey(const char* prefix, const std::optional<std::string>& userIdText, std::int64_t generation) {
    return std::string(prefix) + keyPart(userIdText) + ":" + std::to_string(generation);
}

}  // namespace

std::string partnerWorkspaceKey(const std::optional<std::string>& userIdText, std::int64_t loginGeneration) {
    return userKey("partner:", userIdText, loginGeneration);
}

std::string partnerManagerWorkspaceKey(const std::optional<std::string>& userIdText, std::int64_t loginGeneration) {
    return userKey("partner-manager:", userIdText, loginGeneration);
}

std::string rentalDocumentsPanelKey(const std::optional<std::string>& userIdText, std::int64_t loginGeneration) {
    return userKey("rental-documents:", userIdText, loginGeneration);
}

std::string workbenchKey(const std::optional<std::string>& userIdText, std::int64_t loginRecordId,
                         std::int64_t loginGeneration) {
    const std::string who = userIdText ? *userIdText : std::to_string(loginRecordId);
    return "workbench:" + who + ":" + std::to_string(loginGeneration);
}

}  // namespace nurv
