#include "platform/tray_host.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

namespace nurv::host {

namespace {

class SystemTrayHost final : public TrayHost {
public:
    bool add() override {
        if (icon_) return true;
        if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
        QIcon image = QApplication::windowIcon();
        if (image.isNull()) image = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
        icon_ = std::make_unique<QSystemTrayIcon>(image);
        icon_->setToolTip(QString::fromUtf8(kTrayTip));
        menu_ = std::make_unique<QMenu>();
        QAction* open = menu_->addAction(QString::fromUtf8(kTrayOpenItem));
        menu_->setDefaultAction(open);
        menu_->addSeparator();
        QAction* exit = menu_->addAction(QString::fromUtf8(kTrayExitItem));
        QObject::connect(open, &QAction::triggered, [this] {
            if (onOpen) onOpen();
        });
        QObject::connect(exit, &QAction::triggered, [this] {
            if (onExit) onExit();
        });
        icon_->setContextMenu(menu_.get());
        QObject::connect(icon_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            if ((reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) && onOpen) onOpen();
        });
        icon_->show();
        return true;
    }

    void remove() override {
        if (!icon_) return;
        icon_->hide();
        icon_.reset();
        menu_.reset();
    }

    bool present() const override { return icon_ != nullptr; }

    void showBalloon(const QString& title, const QString& text) override {
        if (icon_) icon_->showMessage(title, text, QSystemTrayIcon::Information);
    }

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
};

}  // namespace

std::unique_ptr<TrayHost> systemTrayHost() { return std::make_unique<SystemTrayHost>(); }

bool RecordingTrayHost::add() {
    ++addCalls;
    if (present_) return true;
    present_ = addSucceeds;
    return present_;
}

void RecordingTrayHost::remove() {
    ++removeCalls;
    present_ = false;
}

void RecordingTrayHost::showBalloon(const QString& title, const QString& text) { balloons.push_back({title, text}); }

}  // namespace nurv::host
