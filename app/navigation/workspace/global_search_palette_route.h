#pragma once
// Opening the global search palette over the window: a barrier of black at
// 12 % that closes it on a click ("Закрыть поиск"), and the palette fading
// in while it grows from 0.985 to full size around its top centre.

#include <QPoint>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace nurv {

inline constexpr int kGlobalSearchPaletteTransitionMs = 120;
inline constexpr double kGlobalSearchPaletteStartScale = 0.985;
inline constexpr double kGlobalSearchPaletteBarrierOpacity = 0.12;

class GlobalSearchPaletteRoute : public QWidget {
    Q_OBJECT
public:
    // Covers `window`; the content is placed at `anchor` with `width` and
    // becomes the route's child.
    GlobalSearchPaletteRoute(QWidget* window, QWidget* content, QPoint anchor, int width);

    QWidget* content() const { return content_; }
    // The content's scale at the current point of the transition.
    double contentScale() const { return scale_; }
    void close();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyProgress(double t);

    QPointer<QWidget> content_;
    QPoint anchor_;
    int width_ = 0;
    double scale_ = kGlobalSearchPaletteStartScale;
    double progress_ = 0.0;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    QVariantAnimation* transition_ = nullptr;
};

// Pushes the palette over the window holding `anchor`.
GlobalSearchPaletteRoute* showGlobalSearchPalette(QWidget* anchor, QWidget* content, QPoint anchorInWindow, int width);

}  // namespace nurv
