#pragma once
// The edge every dialog window draws of its own: a desktop without a window
// manager's frame gives a dialog none, and it would melt into the window
// under it. A watch on the application gives each dialog, as it is shown,
// a one-pixel line along its border, kept above its content (a header band
// laid out to the edge does not hide it) and letting clicks through.

#include <QObject>

namespace nurv {

class DialogEdgeWatch : public QObject {
public:
    explicit DialogEdgeWatch(QObject* parent = nullptr);
    ~DialogEdgeWatch() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace nurv
