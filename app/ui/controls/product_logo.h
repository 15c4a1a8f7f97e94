#pragma once
// The product's logo: the square mark with the product word's first letter,
// then the word in the logo typeface, in the palette's text colour unless
// another is given. Where the row is short the word shrinks, and where it
// would no longer read only the mark shows.

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

namespace nurv {

inline constexpr double kProductLogoGap = 12;

class ProductLogo : public QWidget {
    Q_OBJECT
public:
    // `size` is the mark's size in logical pixels; `width` the whole logo's.
    ProductLogo(double size, double width, std::optional<QColor> textColor = std::nullopt, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The word's size against its natural one at the current width: 1 when
    // it fits, less when it shrinks, 0 when only the mark shows.
    double wordScale() const;
    static QFont wordFont(double pixelSize);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    double width_;
    std::optional<QColor> textColor_;
};

// A card clipped to rounded corners on the diagonal card gradient.
class GradientCard : public QWidget {
    Q_OBJECT
public:
    explicit GradientCard(QWidget* child, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace nurv
