#pragma once
// The layers that lie over the whole application view: each one fills the
// host (the shell's view) and follows its size, stays above everything the
// host mounts later, and is taken away by its entry.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>

namespace nurv {

class RootLayerStack : public QObject {
    Q_OBJECT
public:
    explicit RootLayerStack(QWidget* host);

    QWidget* host() const { return host_; }
    // Takes `layer` over as a child of the host, fills the host with it and
    // shows it above the rest; returns its entry.
    int showLayer(QWidget* layer);
    bool isShown(int entry) const;
    // Hides the layer and deletes it once the event loop is back.
    void removeLayer(int entry);
    QWidget* layer(int entry) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    void raiseAll();

    QPointer<QWidget> host_;
    std::map<int, QPointer<QWidget>> layers_;
    int next_ = 1;
};

}  // namespace nurv
