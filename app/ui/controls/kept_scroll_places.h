#pragma once
// The scrolled places under a widget that rebuilds the parts around kept
// widgets. A scroll area moved between parents lays out for a moment
// without its content's size and its bar falls to the top: each bar still
// under the widget after the rebuild goes back to where it stood once its
// range holds that place again (unless the person scrolls first).

#include <QPointer>

#include <utility>
#include <vector>

class QScrollBar;
class QWidget;

namespace nurv {

class KeptScrollPlaces {
public:
    // The places of the scrolled bars under `root`.
    explicit KeptScrollPlaces(const QWidget& root);
    // Each bar still under `root` goes back to its place.
    void restore(const QWidget& root) const;

private:
    std::vector<std::pair<QPointer<QScrollBar>, int>> places_;
};

}  // namespace nurv
