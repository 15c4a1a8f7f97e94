#pragma once
// The readability check of a screenshot: every shown, enabled text widget of
// a view (labels, buttons, check boxes) is looked up in the rendered image
// and its text's contrast is measured from the pixels. The background is the
// widget's most frequent colour, the text the pixel that stands out most
// from it (glyph stems reach the full text colour; their anti-aliased edges
// only lie between the two).

#include "support/contrast_ratio.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace nurv::testing {

struct TextContrastFinding {
    QString widget;  // object name, or the class when it has none
    QString text;
    double ratio = 0;
};

inline std::ostream& operator<<(std::ostream& out, const TextContrastFinding& finding) {
    return out << finding.widget.toStdString() << " \"" << finding.text.toStdString() << "\" " << finding.ratio;
}

// The contrast of the text drawn in `area` of the image (see above); 0 for an
// empty area.
inline double measuredTextContrast(const QImage& image, QRect area) {
    area = area.intersected(image.rect());
    if (area.isEmpty()) return 0;
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrastRatio(QColor::fromRgb(it.key()), QColor::fromRgb(background)));
    return best;
}

// The text widgets below `root` (itself included) whose measured contrast is
// under `minimum`; `image` holds `root` rendered with its top-left corner at
// `origin`. Hidden and disabled widgets are left out (an inactive control
// need not reach the text contrast).
inline std::vector<TextContrastFinding> lowContrastTexts(const QWidget& root, const QImage& image, QPoint origin = {},
                                                         double minimum = 4.5) {
    std::vector<TextContrastFinding> found;
    QList<const QWidget*> widgets{&root};
    for (const QWidget* child : root.findChildren<QWidget*>()) widgets.push_back(child);
    for (const QWidget* widget : widgets) {
        if (!widget->isVisibleTo(&root) && widget != &root) continue;
        if (!widget->isEnabled()) continue;
        QString text;
        QRect local = widget->rect();
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            text = label->text();
        } else if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
            text = box->text();
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            local = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            text = button->text();
        }
        if (text.trimmed().isEmpty()) continue;
        const QRect area(widget->mapTo(&root, local.topLeft()) + origin, local.size());
        const double ratio = measuredTextContrast(image, area);
        if (ratio < minimum) {
            const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                                : widget->objectName();
            found.push_back({name, text, ratio});
        }
    }
    return found;
}

}  // namespace nurv::testing
