#pragma once
// The two-row title bar above the legacy workspace: the brand block as the
// window's drag area, the point filter, the search and sync slots, the five
// title-bar buttons with their counters, the account button and the window
// buttons; below, the connection pill with the application version. The
// bar keeps no state: the shell builds it anew when an input changes.

#include "cache/store/rental_point.h"
#include "core/base/value_notifier.h"
#include "core/enums/enums_core.h"
#include "core/enums/enums_navigation.h"
#include "session/records/login_record.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QVariantAnimation;

namespace nurv {

class AppWindowChannel;
class WindowManager;

inline constexpr int kTitleBarTopRowHeight = 64;
inline constexpr int kTitleBarStatusRowHeight = 54;
inline constexpr int kTitleBarCompactWidth = 1500;
inline constexpr int kTitleBarButtonSize = 42;

struct WindowTitleBarHandlers {
    std::function<void()> checkConnection;
    std::function<void(std::optional<RentalPoint>)> switchPoint;
    std::function<void()> openTasks;
    std::function<void()> openJournal;
    std::function<void()> closeShift;
    std::function<void(AppSection)> openSection;
    std::function<void(bool)> signOut;
    std::function<void()> protectedTask;  // may be absent
};

struct WindowTitleBarInputs {
    LoginRecord user;
    ApiConnectionStatus connection = ApiConnectionStatus::unknown;
    QString connectionDetail;
    int sendQueue = 0;
    int openTasks = 0;
    int unpaidRentals = 0;
    std::vector<RentalPoint> points;
    std::optional<RentalPoint> selectedPoint;
    std::optional<std::string> shiftStatus;  // the current cash shift's status; none without a shift
    bool allowAllPoints = false;
    bool shiftAction = false;
    bool busy = false;
    bool demoEdition = false;
    QString version;  // empty: this build's version
    // The sidebar's width that both rows line up with; null: 240.
    ValueNotifier<double>* railWidth = nullptr;
    WindowManager* windowManager = nullptr;
    AppWindowChannel* channel = nullptr;
    // The search trigger and the sync indicator, built by their owners with
    // the sections, the busy and sync flags, the queue and their handlers.
    std::function<QWidget*(QWidget* parent)> searchTrigger;
    std::function<QWidget*(QWidget* parent)> syncIndicator;
    WindowTitleBarHandlers handlers;
};

// The full name when not blank, else the login.
QString titleBarDisplayName(const LoginRecord& user);
// Initials of the account button: "N" for a blank name, the first two
// characters of one word, the first characters of the first two words;
// upper-cased.
QString accountInitials(const QString& displayName);
// Nothing for 0, the count up to 99, "99+" from 100 on.
QString titleBarBadgeText(int count);
bool isShiftOpen(const std::optional<std::string>& shiftStatus);

struct ConnectionStateLook {
    QString text;
    QColor colour;
};
ConnectionStateLook connectionStateLook(ApiConnectionStatus status);

// A 42 × 42 icon button with its text as tooltip and a counter badge.
class TitleBarButton : public QToolButton {
    Q_OBJECT
public:
    TitleBarButton(QString text, QChar glyph, int badge, QWidget* parent = nullptr);
    QString badgeText() const { return titleBarBadgeText(badge_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QChar glyph_;
    int badge_;
};

class WindowTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit WindowTitleBar(WindowTitleBarInputs inputs, QWidget* parent = nullptr);
    ~WindowTitleBar() override;

    bool compact() const { return compact_; }
    int notificationTotal() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyWidth(int width);
    void openNotifications();
    // The account button with its name beside the initials, or with the
    // initials only while the bar is compact.
    QWidget* accountButton(bool compact);

    WindowTitleBarInputs inputs_;
    bool compact_ = false;
    QWidget* brandBlock_ = nullptr;
    QWidget* statusSpacer_ = nullptr;
    TitleBarButton* helpButton_ = nullptr;
    TitleBarButton* settingsButton_ = nullptr;
    QWidget* accountButton_ = nullptr;
    QVariantAnimation* railAnimation_ = nullptr;
    int railListener_ = -1;
};

// The counts of the moment the dialog opened, with "Закрыть".
class NotificationsDialog : public QDialog {
    Q_OBJECT
public:
    NotificationsDialog(int openTasks, int unpaidRentals, int sendQueue, QWidget* parent = nullptr);
};

}  // namespace nurv
