#pragma once
// A section screen's toolbar sized by the panel override of the nearest
// workspace layout scope: its width a share of the space it gets, its
// height a share of the screen height only when the override changes it.

#include "sync/list_components/section_toolbar_size.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class SectionToolbar;

// The panel override saved for a panel id at the scope's section and
// breakpoint; nothing without a scope or an override.
using PanelOverrideLookup = std::function<std::optional<PanelBasisPoints>(const std::string& panelId)>;

class SizedSectionToolbar : public QWidget {
    Q_OBJECT
public:
    // `screenHeight` gives the height of the screen the toolbar is on.
    SizedSectionToolbar(std::vector<QWidget*> items, const QString& toolbarId, PanelOverrideLookup layoutScope,
                        std::function<int()> screenHeight, QWidget* parent = nullptr);

    SectionToolbar* toolbar() const { return toolbar_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applySize();

    SectionToolbar* toolbar_;
    std::string toolbarId_;
    PanelOverrideLookup layoutScope_;
    std::function<int()> screenHeight_;
};

}  // namespace nurv
