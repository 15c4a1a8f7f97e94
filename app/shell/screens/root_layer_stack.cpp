#include "shell/screens/root_layer_stack.h"

#include <QEvent>

namespace nurv {

RootLayerStack::RootLayerStack(QWidget* host) : QObject(host), host_(host) {
    setObjectName(QStringLiteral("rootLayerStack"));
    if (host_) host_->installEventFilter(this);
}

int RootLayerStack::showLayer(QWidget* layer) {
    if (layer == nullptr || host_.isNull()) return -1;
    const int entry = next_++;
    layer->setParent(host_);
    layers_[entry] = layer;
    layer->setGeometry(host_->rect());
    layer->show();
    layer->raise();
    return entry;
}

bool RootLayerStack::isShown(int entry) const {
    const auto found = layers_.find(entry);
    return found != layers_.end() && !found->second.isNull();
}

QWidget* RootLayerStack::layer(int entry) const {
    const auto found = layers_.find(entry);
    return found == layers_.end() ? nullptr : found->second.data();
}

void RootLayerStack::removeLayer(int entry) {
    const auto found = layers_.find(entry);
    if (found == layers_.end()) return;
    QPointer<QWidget> layer = found->second;
    layers_.erase(found);
    if (layer.isNull()) return;
    // The layer may be the one whose button asked for this.
    layer->hide();
    layer->deleteLater();
}

void RootLayerStack::fill() {
    if (host_.isNull()) return;
    for (const auto& [entry, layer] : layers_)
        if (!layer.isNull()) layer->setGeometry(host_->rect());
}

void RootLayerStack::raiseAll() {
    for (const auto& [entry, layer] : layers_)
        if (!layer.isNull()) layer->raise();
}

bool RootLayerStack::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_) {
        if (event->type() == QEvent::Resize) fill();
        // A child the host mounts later would otherwise lie above the layers.
        if (event->type() == QEvent::ChildAdded) raiseAll();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace nurv
