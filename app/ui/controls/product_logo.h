#pragma once
// The product's logo: a round mark and the product word in the logo
// typeface, in the palette's text colour unless another is given.

#include <QColor>
#include <QWidget>

#include <optional>

namespace nurv {

class ProductLogo : public QWidget {
    Q_OBJECT
public:
    // `size` is the mark's size in logical pixels; `width` the whole logo's.
    ProductLogo(double size, double width, std::optional<QColor> textColor = std::nullopt, QWidget* parent = nullptr);
    QSize sizeHint() const override;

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
