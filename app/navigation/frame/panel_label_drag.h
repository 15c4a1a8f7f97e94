#pragma once
// A panel dragged by its label in the layout editor: remembers the dragged
// panel id, fades the label, highlights the drop target under the pointer
// and hands a drop on another target to the owner.

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

template <typename Target>
class PanelLabelDrag {
public:
    using TargetAt = std::function<Target*(const QPoint& global)>;
    using IdOf = std::function<std::string(const Target*)>;
    using Drop = std::function<void(const std::string& dragged, Target* target)>;

    PanelLabelDrag(TargetAt targetAt, IdOf idOf) : targetAt_(std::move(targetAt)), idOf_(std::move(idOf)) {}

    // True when the label's event belongs to a drag. A drag starts only
    // while `editing`; a drop on its own panel does nothing.
    bool handle(QWidget* label, const std::string& panelId, QEvent* event, bool editing, const Drop& drop) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                if (!editing) return false;
                dragging_ = panelId;
                auto* faded = new QGraphicsOpacityEffect(label);
                faded->setOpacity(0.35);
                label->setGraphicsEffect(faded);
                return true;
            }
            case QEvent::MouseMove: {
                if (!dragging_) return false;
                Target* over = targetAt_(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                if (over != nullptr && idOf_(over) == *dragging_) over = nullptr;
                if (over != hovered_) {
                    clearHover();
                    hovered_ = over;
                    if (hovered_ != nullptr) hovered_->setDropHighlight(true);
                }
                return true;
            }
            case QEvent::MouseButtonRelease: {
                if (!dragging_) return false;
                const std::string dragged = *dragging_;
                dragging_.reset();
                clearHover();
                label->setGraphicsEffect(nullptr);
                Target* target = targetAt_(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                if (target != nullptr && idOf_(target) != dragged && drop) drop(dragged, target);
                return true;
            }
            default:
                return false;
        }
    }

private:
    void clearHover() {
        if (hovered_ != nullptr) hovered_->setDropHighlight(false);
        hovered_ = nullptr;
    }

    TargetAt targetAt_;
    IdOf idOf_;
    std::optional<std::string> dragging_;
    Target* hovered_ = nullptr;
};

}  // namespace nurv
