#pragma once
// The dialog "Разделы и подразделы": the super-administrator orders the
// menu's top level, makes folders by dropping a section on a section, moves
// sections into, within and out of folders and switches entries on and off,
// all on a working copy. "Применить" returns the working copy (the input
// itself when nothing changed); any other close returns nothing.

#include "navigation/layout/ui_layout_profile.h"

#include <QDialog>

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

class MenuLayoutEditor : public QDialog {
public:
    MenuLayoutEditor(UiLayoutProfile profile, std::set<std::string> extraRequired,
                     std::function<void(const std::string&)> showTransientMessage, QWidget* parent = nullptr);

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
    void dropOn(const std::string& dragged, const DropTarget& target);
    void replaceWorking(const UiLayoutProfile& profile);
    void updateOrder(std::vector<std::string> topLevel);
    void setHidden(const std::string& id, bool hidden);

    UiLayoutProfile input_;
    UiLayoutProfile working_;
    std::vector<std::string> topLevel_;
    bool changed_ = false;
    std::set<std::string> extraRequired_;
    std::function<void(const std::string&)> showTransientMessage_;
    std::optional<UiLayoutProfile> result_;
    QVBoxLayout* listSlot_ = nullptr;
    QWidget* list_ = nullptr;
    std::vector<DropTarget> targets_;
    std::optional<std::string> dragging_;
};

}  // namespace nurv
