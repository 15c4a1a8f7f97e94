#pragma once
// The bar of the layout editor mode: title, hint and the six actions that
// manage the menu, open the guide, cancel, reset, save for me and save for
// everyone. All six are disabled while a layout save runs.

#include <QWidget>

#include <functional>

namespace nurv {

struct WorkspaceLayoutEditorActions {
    std::function<void()> manageSections;
    std::function<void()> help;
    std::function<void()> cancel;
    std::function<void()> reset;
    std::function<void()> saveForMe;
    std::function<void()> saveForEveryone;
};

class WorkspaceLayoutEditorPanel : public QWidget {
public:
    WorkspaceLayoutEditorPanel(bool busy, WorkspaceLayoutEditorActions actions, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace nurv
