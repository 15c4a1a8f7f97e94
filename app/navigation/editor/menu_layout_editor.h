#pragma once
// The dialog "Разделы и подразделы": the super-administrator orders the
// menu's top level, makes folders by dropping a section on a section, moves
// sections into, within and out of folders and switches entries on and off,
// all on a working copy. "Применить" returns the working copy (the input
// itself when nothing changed); any other close returns nothing.

#include "navigation/editor/custom_section_editor.h"
#include "navigation/layout/ui_layout_profile.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QVBoxLayout;

namespace nurv {

inline constexpr const char* kLayoutMoveRefusedMessage =
    "Не удалось переместить раздел. Папки могут содержать только один уровень.";

inline constexpr const char* kCustomSectionLimitMessage = "Можно создать не больше 12 своих разделов.";
inline constexpr std::size_t kMaxCustomSections = 12;

// The small dialogs the editor asks and its clock for new section ids.
struct MenuLayoutEditorDialogs {
    // "Название в меню": the trimmed new title, none when cancelled or empty.
    std::function<std::optional<std::string>(QWidget*, const std::string&)> askTitle;
    // The custom section editor, filled with the current texts when given.
    std::function<std::optional<CustomSectionInput>(QWidget*, const std::optional<CustomSectionInput>&)>
        editCustomSection;
    // "Удалить «<title>»?": true on "Удалить".
    std::function<bool(QWidget*, const std::string&)> confirmDelete;
    // Microseconds since the epoch.
    std::function<std::int64_t()> nowMicros;
};
// The modal dialogs and the system clock.
MenuLayoutEditorDialogs modalMenuLayoutEditorDialogs();

class MenuLayoutEditor : public QDialog {
public:
    MenuLayoutEditor(UiLayoutProfile profile, std::set<std::string> extraRequired,
                     std::function<void(const std::string&)> showTransientMessage, QWidget* parent = nullptr,
                     MenuLayoutEditorDialogs dialogs = modalMenuLayoutEditorDialogs());

    void done(int result) override;

    // Sections the window does not offer (the next backend's frame has no
    // desk) are not listed; they keep their place in the order.
    void leaveOut(std::set<std::string> sections);

    const UiLayoutProfile& workingProfile() const { return working_; }
    const std::vector<std::string>& topLevel() const { return topLevel_; }
    // Set when the dialog closed through "Применить".
    const std::optional<UiLayoutProfile>& result() const { return result_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TargetKind { section, folder, child, promoteZone };
    struct DropTarget {
        TargetKind kind;
        std::string id;        // section, folder or member id
        std::string folderId;  // of a child card
        int position = 0;      // of a child card
        QWidget* widget = nullptr;
    };

    void rebuild();
    QWidget* sectionCard(const std::string& id);
    QWidget* folderCard(const SectionFolder& folder);
    QWidget* childCard(const SectionFolder& folder, int position, const std::string& id);
    QWidget* dragSource(const std::string& id);
    QWidget* visibilitySwitch(const std::string& id);
    // The drops: the model's move, then the edited copy; a move the layout
    // rules refuse throws, and dropOn shows the refusal.
    void dropOn(const std::string& dragged, const DropTarget& target);
    void dropSectionOnFolder(const std::string& section, const std::string& folder);
    void dropSectionIntoFolderAt(const std::string& folder, const std::string& section, int index);
    void dropSectionOnSection(const std::string& dragged, const std::string& target);
    void applyEditedLayout(const UiLayoutProfile& profile);
    void updateOrder(std::vector<std::string> topLevel);
    void setHidden(const std::string& id, bool hidden);
    QWidget* entryActions(const std::string& id);
    QWidget* deleteButton(const std::string& id);
    QWidget* iconButton(const QString& key, const QString& glyph, const QString& toolTip);
    // Applies a single-entry edit; a text the layout rules refuse keeps the
    // working copy.
    void updateEditedLayout(const std::function<UiLayoutProfile(const UiLayoutProfile&)>& edit);
    void renameLayoutEntry(const std::string& id);
    void addCustomSection();
    void editCustomSectionContent(const std::string& id);
    void deleteCustomSection(const std::string& id);
    // The working profile with the section order set to the top-level list.
    UiLayoutProfile orderedWorking() const;

    UiLayoutProfile input_;
    UiLayoutProfile working_;
    std::vector<std::string> topLevel_;
    bool changed_ = false;
    std::set<std::string> extraRequired_;
    std::set<std::string> leftOut_;
    std::function<void(const std::string&)> showTransientMessage_;
    MenuLayoutEditorDialogs dialogs_;
    bool closed_ = false;
    std::optional<UiLayoutProfile> result_;
    QVBoxLayout* listSlot_ = nullptr;
    QWidget* list_ = nullptr;
    std::vector<DropTarget> targets_;
    std::optional<std::string> dragging_;
};

}  // namespace nurv
