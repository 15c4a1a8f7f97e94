#pragma once
// The faces of the top-bar buttons: `TopBarChipFace` for the point and
// category filters and "Ещё", `AccountButtonFace` for the account button.
// Both animate their look over 220 ms when opened or closed.

#include <QIcon>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace nurv {

inline constexpr int kTopBarFaceHeight = 44;
inline constexpr int kTopBarFaceAnimationMs = 220;

class TopBarChipFace : public QWidget {
    Q_OBJECT
public:
    TopBarChipFace(double width, QString label, QIcon icon, bool open, std::function<void()> onTap, bool attached,
                   QWidget* parent = nullptr);

    void setOpen(bool open);
    void setLabel(const QString& label);
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    bool open() const { return open_; }
    // Square bottom corners on `surface` with a `borderStrong` border.
    bool looksAttached() const { return attached_ && open_; }
    double arrowTurn() const { return turn_.currentValue().toDouble(); }
    const QString& label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString label_;
    QIcon icon_;
    bool open_;
    std::function<void()> onTap_;
    bool attached_;
    QVariantAnimation turn_;
};

class AccountButtonFace : public QWidget {
    Q_OBJECT
public:
    AccountButtonFace(double width, QString initials, QString displayName, bool compact, bool open,
                      std::function<void()> onTap, QWidget* parent = nullptr);

    void setOpen(bool open);
    bool open() const { return open_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString initials_;
    QString displayName_;
    bool compact_;
    bool open_;
    std::function<void()> onTap_;
    QVariantAnimation look_;
};

}  // namespace nurv
