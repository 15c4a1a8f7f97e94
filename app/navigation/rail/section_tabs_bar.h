#pragma once
// The navigation of the compact layout: a row of tabs above the section, a
// button per workspace section, a chip per custom section and, when the
// layout has folders, a drop-down tab per folder. In the layout editing mode
// the row becomes a list reordered by drag handles.

#include "navigation/frame/navigation_fill_memory.h"
#include "navigation/frame/windows_section_frame.h"
#include "navigation/rail/menu_entry_rules.h"

#include <QColor>
#include <QPushButton>
#include <QWidget>

#include <memory>

namespace nurv {

class CarriedFill;

// The section button: icon, title and the open booking badge; it reacts to
// a click only when neither busy nor selected.
class SectionNavButton : public QPushButton {
public:
    // Given `fills`, the button starts from the fill its predecessor of the
    // same key showed and moves to its own over 200 ms.
    SectionNavButton(const NavigationItem& item, int badge, bool selected, bool busy, std::function<void()> action,
                     QWidget* parent = nullptr, std::shared_ptr<NavigationFillMemory> fills = nullptr);
    bool selected() const { return selected_; }
    // The fill now; it moves to the hover colour and back over 200 ms.
    QColor fill() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool selected_;
    QColor rest_;
    QColor hover_;
    QColor border_;
    CarriedFill* fill_ = nullptr;
};

// "99+" from 100 on.
QString activeBookingBadgeText(int count);

class SectionTabsBar : public QWidget {
public:
    explicit SectionTabsBar(SectionNavigationInputs inputs, QWidget* parent = nullptr);
    // The ids the editing list holds, in order.
    const std::vector<std::string>& editingEntries() const { return editing_; }

private:
    QWidget* entryTab(const std::string& id, bool folderMode);
    QWidget* folderTab(const SectionFolder& folder);
    void buildPlain(QLayout* row);
    void buildFolders(QLayout* row);

    SectionNavigationInputs inputs_;
    std::vector<std::string> editing_;
};

}  // namespace nurv
