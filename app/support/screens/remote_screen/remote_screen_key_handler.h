#pragma once
// The remote screen's key handler on the application's keyboard: while the
// screen is open every F11 key event is taken by it (a press switches
// fullscreen); other keys pass on.

#include <QObject>

#include <memory>

namespace nurv {

class RemoteScreenViewerState;

class RemoteScreenKeyHandler final : public QObject {
    Q_OBJECT
public:
    RemoteScreenKeyHandler(std::weak_ptr<RemoteScreenViewerState> state, QObject* parent);
    ~RemoteScreenKeyHandler() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::weak_ptr<RemoteScreenViewerState> state_;
};

}  // namespace nurv
