#include "ui/controls/kept_scroll_places.h"

#include <QScrollBar>
#include <QWidget>

namespace nurv {
namespace {

// Puts `bar` back at `place` once its range reaches it; a scroll of the
// person's first leaves the bar where the person put it.
class ScrollPlaceReturn : public QObject {
public:
    ScrollPlaceReturn(QScrollBar* bar, int place) : QObject(bar), bar_(bar), place_(place) {
        connect(bar, &QScrollBar::rangeChanged, this, [this] { tryReturn(); });
        connect(bar, &QScrollBar::actionTriggered, this, [this] { deleteLater(); });
        tryReturn();
    }

private:
    void tryReturn() {
        if (bar_->maximum() < place_) return;
        bar_->setValue(place_);
        disconnect(bar_, nullptr, this, nullptr);
        deleteLater();
    }

    QScrollBar* bar_;
    int place_;
};

}  // namespace

KeptScrollPlaces::KeptScrollPlaces(const QWidget& root) {
    for (QScrollBar* bar : root.findChildren<QScrollBar*>())
        if (bar->value() > bar->minimum() && bar->isVisible()) places_.emplace_back(bar, bar->value());
}

void KeptScrollPlaces::restore(const QWidget& root) const {
    for (const auto& [bar, place] : places_) {
        if (bar.isNull() || !root.isAncestorOf(bar) || bar->value() == place) continue;
        new ScrollPlaceReturn(bar.data(), place);
    }
}

}  // namespace nurv
