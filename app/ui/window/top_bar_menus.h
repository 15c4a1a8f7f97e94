#pragma once
// The four top-bar buttons that open a select menu right under themselves:
// the point filter, the category filter, "Ещё" and the account button. A
// click opens the menu (a second click closes it); the face shows the open
// state; a made choice is passed on.

#include "cache/store/rental_point.h"
#include "ui/fields/select_menu_item.h"
#include "ui/window/top_bar_chip_face.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nurv {

inline constexpr double kTopBarFilterWidth = 190;
inline constexpr double kMoreMenuWidth = 120;
inline constexpr int kFilterMenuDistance = 9;

// The common open and close of the four buttons.
class TopBarMenuButton : public QWidget {
    Q_OBJECT
public:
    ~TopBarMenuButton() override;
    bool menuOpen() const { return open_; }
    // The button's click.
    void toggleMenu();

protected:
    explicit TopBarMenuButton(QWidget* parent);
    // Faces redraw for the open flag.
    virtual void showOpen(bool open) = 0;
    virtual bool busy() const = 0;
    virtual std::vector<SelectMenuItem> menuItems() const = 0;
    virtual std::optional<QVariant> menuValue() const { return std::nullopt; }
    virtual double menuMinimumWidth() const = 0;
    // Pixels between the button's bottom and a same-width menu; 0 = the
    // select menu's default placement.
    virtual int menuDistance() const { return 0; }
    virtual void chosen(const QVariant& value) = 0;

private:
    bool open_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class PointFilterChip : public TopBarMenuButton {
    Q_OBJECT
public:
    using Change = std::function<void(std::optional<RentalPoint>)>;
    PointFilterChip(std::vector<RentalPoint> points, std::optional<RentalPoint> selected, bool allowAll, bool busy,
                    Change onChanged, double width = kTopBarFilterWidth, QWidget* parent = nullptr);
    TopBarChipFace* face() const { return face_; }
    // "Все точки", "Точка" or the selected point's name.
    QString label() const;

protected:
    void showOpen(bool open) override { face_->setOpen(open); }
    bool busy() const override { return busy_; }
    std::vector<SelectMenuItem> menuItems() const override;
    std::optional<QVariant> menuValue() const override;
    double menuMinimumWidth() const override { return width(); }
    int menuDistance() const override { return kFilterMenuDistance; }
    void chosen(const QVariant& value) override;

private:
    std::vector<RentalPoint> points_;
    std::optional<RentalPoint> selected_;
    bool allowAll_;
    bool busy_;
    Change onChanged_;
    TopBarChipFace* face_;
};

class CategoryFilterChip : public TopBarMenuButton {
    Q_OBJECT
public:
    using Change = std::function<void(std::optional<QString>)>;
    CategoryFilterChip(QStringList categories, std::optional<QString> selected, bool busy, Change onChanged,
                       double width = kTopBarFilterWidth, QWidget* parent = nullptr);
    TopBarChipFace* face() const { return face_; }

protected:
    void showOpen(bool open) override { face_->setOpen(open); }
    bool busy() const override { return busy_; }
    std::vector<SelectMenuItem> menuItems() const override;
    std::optional<QVariant> menuValue() const override;
    double menuMinimumWidth() const override { return kTopBarFilterWidth; }
    int menuDistance() const override { return kFilterMenuDistance; }
    void chosen(const QVariant& value) override;

private:
    QStringList categories_;
    std::optional<QString> selected_;
    bool busy_;
    Change onChanged_;
    TopBarChipFace* face_;
};

class MoreMenuButton : public TopBarMenuButton {
    Q_OBJECT
public:
    MoreMenuButton(std::vector<SelectMenuItem> options, bool busy, std::function<void(const QString&)> onSelected,
                   QString label = QStringLiteral("Ещё"), double width = kMoreMenuWidth, QWidget* parent = nullptr);
    TopBarChipFace* face() const { return face_; }

protected:
    void showOpen(bool open) override { face_->setOpen(open); }
    bool busy() const override { return busy_ || options_.empty(); }
    std::vector<SelectMenuItem> menuItems() const override { return options_; }
    double menuMinimumWidth() const override { return 240; }
    void chosen(const QVariant& value) override;

private:
    std::vector<SelectMenuItem> options_;
    bool busy_;
    std::function<void(const QString&)> onSelected_;
    TopBarChipFace* face_;
};

struct AccountMenuActions {
    std::function<void()> shiftToggle;
    std::function<void(bool)> signOut;     // the named flag: false from this menu
    std::function<void()> changePassword;  // none: no "Сменить пароль"
    // Offered by the menu while the title bar has no room for their buttons;
    // none: no entry.
    std::function<void()> openKnowledgeBase;  // "База знаний"
    std::function<void()> openSettings;       // "Настройки"
};

class AccountMenuButton : public TopBarMenuButton {
    Q_OBJECT
public:
    AccountMenuButton(QString initials, QString displayName, bool compact, bool shiftOpen, bool busy,
                      AccountMenuActions actions, QWidget* parent = nullptr);
    AccountButtonFace* face() const { return face_; }
    std::vector<SelectMenuItem> menuItems() const override;

protected:
    void showOpen(bool open) override { face_->setOpen(open); }
    bool busy() const override { return false; }  // the account menu opens also while busy
    double menuMinimumWidth() const override { return 220; }
    void chosen(const QVariant& value) override;

private:
    bool shiftOpen_;
    bool busy_;
    AccountMenuActions actions_;
    AccountButtonFace* face_;
};

}  // namespace nurv
