#pragma once
// The workspace layout scope as the views of app/ui see it: the editing
// flag and the panel widths of one section at one breakpoint. The navigation
// implements it over the layout in force; a view finds it by walking up its
// parents to the nearest `LayoutPanelScopeHost`.

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace nurv {

class LayoutPanelScope {
public:
    virtual ~LayoutPanelScope() = default;
    virtual bool isEditing() const = 0;
    // The width of the scope's panel override with the id, or none.
    virtual std::optional<int> findPanelWidth(const std::string& panelId) const = 0;
    // Stores width and order of the panel, keeping the other fields of an
    // existing override.
    virtual void savePanelWidth(const std::string& panelId, int order, int widthBasisPoints) = 0;
};

// The widget that holds a scope for everything below it.
class LayoutPanelScopeHost : public QWidget {
public:
    LayoutPanelScopeHost(std::shared_ptr<LayoutPanelScope> scope, QWidget* parent = nullptr)
        : QWidget(parent), scope_(std::move(scope)) {}
    LayoutPanelScope* scope() const { return scope_.get(); }

private:
    std::shared_ptr<LayoutPanelScope> scope_;
};

// The scope of the nearest host among the widget and its parents, or none.
inline LayoutPanelScope* findLayoutPanelScope(const QWidget* widget) {
    for (const QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
        if (const auto* host = dynamic_cast<const LayoutPanelScopeHost*>(at)) return host->scope();
    }
    return nullptr;
}

}  // namespace nurv
