#pragma once
// The F5 key of the manual sync: an application-wide key filter that lives
// as long as the shell; on an F5 key press it asks whether the shortcut may
// run and, when it may, starts the manual sync and reports the key handled.

#include <QObject>

#include <functional>

namespace nurv {

class ManualSyncKeyHandler : public QObject {
    Q_OBJECT
public:
    ManualSyncKeyHandler(std::function<bool()> canRun, std::function<void()> startManualSync,
                         QObject* parent = nullptr);
    ~ManualSyncKeyHandler() override;

    // Idempotent; removed by remove() and on destruction.
    void install();
    void remove();
    bool installed() const { return installed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> canRun_;
    std::function<void()> startManualSync_;
    bool installed_ = false;
};

}  // namespace nurv
