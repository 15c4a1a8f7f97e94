#pragma once
// The F5 key of the manual sync: an application-wide key filter that lives
// as long as the shell; on an F5 key press it asks whether the shortcut may
// run and, when it may, starts the manual sync and reports the key handled.
// A widget that takes the whole keyboard keeps its F5.

#include <QObject>

#include <functional>

class QKeyEvent;

namespace nurv {

class RefreshShortcutHandler : public QObject {
    Q_OBJECT
public:
    RefreshShortcutHandler(std::function<bool()> enabled, std::function<void()> startManualSync,
                           QObject* parent = nullptr);
    ~RefreshShortcutHandler() override;

    // Idempotent; unregistered on destruction too.
    void registerRefreshShortcut();
    void unregisterRefreshShortcut();
    bool registered() const { return registered_; }

    // True when the key was consumed: a first F5 press while the shortcut
    // is enabled starts the sync without waiting for it.
    bool handleRefreshShortcutKey(const QKeyEvent& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> enabled_;
    std::function<void()> startManualSync_;
    bool registered_ = false;
};

}  // namespace nurv
