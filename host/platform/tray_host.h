#pragma once
// The notification-area icon of the main window: tip "NURV 2.0", a menu with
// "Открыть NURV" (the default item), a separator and "Выйти из NURV", and a
// one-off balloon.

#include <QString>

#include <functional>
#include <memory>

namespace nurv::host {

class TrayHost {
public:
    virtual ~TrayHost() = default;

    // Shows the icon; false when the desktop has no notification area or the
    // icon could not be added.
    virtual bool add() = 0;
    virtual void remove() = 0;
    virtual bool present() const = 0;
    virtual void showBalloon(const QString& title, const QString& text) = 0;

    // A double click or select on the icon, or its "Открыть NURV".
    std::function<void()> onOpen;
    // "Выйти из NURV".
    std::function<void()> onExit;
};

inline constexpr const char* kTrayTip = "NURV 2.0";
inline constexpr const char* kTrayOpenItem = "Открыть NURV";
inline constexpr const char* kTrayExitItem = "Выйти из NURV";
inline constexpr const char* kTrayBalloonTitle = "NURV в фоне";
inline constexpr const char* kTrayBalloonText = "NURV продолжает работать. Откройте его двойным щелчком по значку.";

// The icon of this desktop (QSystemTrayIcon).
std::unique_ptr<TrayHost> systemTrayHost();

// For tests: records what it was asked and fails where it is told to.
class RecordingTrayHost final : public TrayHost {
public:
    bool addSucceeds = true;

    int addCalls = 0;
    int removeCalls = 0;
    struct Balloon {
        QString title;
        QString text;
    };
    std::vector<Balloon> balloons;

    bool add() override;
    void remove() override;
    bool present() const override { return present_; }
    void showBalloon(const QString& title, const QString& text) override;

private:
    bool present_ = false;
};

}  // namespace nurv::host
