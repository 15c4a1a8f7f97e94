#pragma once
// The panel of an open select menu with the transparent layer behind it that
// closes the menu when tapped. Grows from the field's edge when opening and
// shrinks back when closing; removes itself when the closing ends.

#include "ui/fields/select_menu_item.h"
#include "ui/fields/select_menu_placement.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QGraphicsOpacityEffect;
class QScrollArea;

namespace nurv {

// The panel's visible share of its height and its opacity at a controller
// value of 0..1, with the curves of the direction in which the controller
// started to move from rest.
double selectMenuSize(double value, bool forwardCurves);
double selectMenuFade(double value, bool forwardCurves);

// The default select border takes the palette's second border colour in the
// dark scheme; any other border stays as it is.
SelectMenuBorder adaptSelectMenuBorder(const SelectMenuBorder& border);

// Whether animations are turned off for accessibility: the application's
// dynamic property "reducedMotion" (false when unset).
bool selectMenuReducedMotion();

class SelectMenuPanel : public QWidget {
    Q_OBJECT
public:
    SelectMenuPanel(QWidget* overlay, QRect anchor, std::optional<QVariant> currentValue,
                    const std::vector<SelectMenuItem>& items, SelectMenuStyle style, std::function<void(int)> onChosen,
                    std::function<void()> onDismissed);

    const SelectMenuPlacement& placement() const { return placement_; }
    bool closing() const { return closing_; }
    // Plays the closing animation, then deletes the panel and its layer.
    void closeSelectMenuOverlay();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyProgress(double progress);
    double currentProgress() const;

    QPointer<QObject> barrier_;
    QScrollArea* scroll_ = nullptr;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    QVariantAnimation animation_;
    SelectMenuPlacement placement_;
    SelectMenuStyle style_;
    int fullHeight_ = 0;
    bool closing_ = false;
    bool forwardCurves_ = true;
    bool reducedMotion_ = false;
    std::function<void()> onDismissed_;
};

}  // namespace nurv
