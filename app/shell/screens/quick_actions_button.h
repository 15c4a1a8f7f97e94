#pragma once
// The workspace frame's quick actions menu ("nurv3-quick-actions"): a
// lightning button with the attention badge, enabled while no guarded action
// runs, whose menu lists the user's actions and the attention entries.

#include "shell/home/quick_actions_menu.h"

#include <QToolButton>

#include <functional>

class QLabel;

namespace nurv {

// The picture of a quick action in its menu entry (a drawn single-colour icon).
QIcon quickActionIcon(QuickActionId id);

class QuickActionsButton : public QToolButton {
    Q_OBJECT
public:
    // `choose` gets the chosen entry's value.
    QuickActionsButton(const QuickActionsMenuModel& model, std::function<void(const QString&)> choose,
                       QWidget* parent = nullptr);

    // The badge while the total is above 0, else none.
    QLabel* badge() const { return badge_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A restyle (a switch of the mode) draws the bolt in the new text colour.
    void changeEvent(QEvent* event) override;

private:
    // The drawn bolt and the actions' pictures in the colour of the text (an
    // emoji would need a colour font that not every system has).
    void drawBolt();

    QLabel* badge_ = nullptr;
};

}  // namespace nurv
