#include "ui/kit/measured_label.h"

#include <QFont>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace nurv {
namespace {

// The label answers every width as a plain word-wrapped QLabel does, asked
// the same widths before and after each change: an answer kept from before
// a change would show as a height of the old text, font or margins.
TEST(MeasuredLabelTest, EveryWidthIsAPlainLabelsHeightThroughEveryChange) {
    QWidget parent;
    parent.setStyleSheet(QStringLiteral("QLabel[look=\"big\"] { font-size: 22px; }"));
    auto* measured = new MeasuredLabel(QStringLiteral("Нет связи. Сохранены на этом компьютере."), &parent);
    auto* plain = new QLabel(measured->text(), &parent);
    plain->setWordWrap(true);
    // More widths than the label keeps answers for, asked round and round.
    const std::vector<int> widths{30, 60, 90, 120, 160, 200, 240, 280, 330, 400, 1200};
    struct Change {
        const char* what;
        std::function<void(QLabel&)> apply;
    };
    const std::vector<Change> changes{
        {"as built", [](QLabel&) {}},
        {"a longer text",
         [](QLabel& l) {
             l.setText(QStringLiteral("Просрочен на 25 мин. · Иванов Пётр, Петрова Анна, Сидоров Олег"));
         }},
        {"a shorter text", [](QLabel& l) { l.setText(QStringLiteral("Центр")); }},
        {"a text of two lines", [](QLabel& l) { l.setText(QStringLiteral("Подтянуть тормоза\nЦентр · 10.5 18:00")); }},
        {"a larger font",
         [](QLabel& l) {
             QFont font = l.font();
             font.setPixelSize(19);
             l.setFont(font);
         }},
        {"a look of the parent's sheet",
         [](QLabel& l) {
             l.setProperty("look", QStringLiteral("big"));
             l.style()->unpolish(&l);
             l.style()->polish(&l);
         }},
        {"a margin", [](QLabel& l) { l.setMargin(9); }},
        {"an indent", [](QLabel& l) { l.setIndent(25); }},
        {"contents margins", [](QLabel& l) { l.setContentsMargins(4, 11, 30, 7); }},
        {"rich text",
         [](QLabel& l) {
             l.setTextFormat(Qt::RichText);
             l.setText(QStringLiteral("<b>Не принята оплата</b> · Сидоров<br>Олег"));
         }},
        {"no wrapping", [](QLabel& l) { l.setWordWrap(false); }},
    };
    for (const Change& change : changes) {
        change.apply(*measured);
        change.apply(*plain);
        ASSERT_EQ(measured->text(), plain->text());
        for (int pass = 0; pass < 2; ++pass)
            for (const int width : widths)
                EXPECT_EQ(measured->heightForWidth(width), plain->heightForWidth(width))
                    << change.what << ", " << width << " px, pass " << pass;
    }
}

}  // namespace
}  // namespace nurv
