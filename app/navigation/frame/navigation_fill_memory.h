#pragma once
// The fill each keyed navigation entry showed last. The rail and the tabs
// are rebuilt for every selection; a new entry starts from the fill its
// predecessor of the same key showed and moves to its own, so a selection
// change animates instead of jumping. The frame's owner keeps one memory
// across rebuilds.

#include <QColor>
#include <QString>

#include <map>
#include <optional>

namespace nurv {

class NavigationFillMemory {
public:
    std::optional<QColor> fill(const QString& key) const {
        const auto found = fills_.find(key);
        if (found == fills_.end()) return std::nullopt;
        return found->second;
    }
    void remember(const QString& key, const QColor& fill) { fills_[key] = fill; }

private:
    std::map<QString, QColor> fills_;
};

}  // namespace nurv
