// Sections of the real window checked at the sizes where they were seen
// faulty: the analytics section at 900 and 1280 px (its monthly summary
// whole at 1280), every section's content inset from the sidebar and the settings list at
// 1400×940, in the light and dark themes. The legibility check measures the
// rendered window; the settings list's two-line subtitles are measured on
// their own (a wrapped text shows its lines whole).

#include "every_section_fixture.h"
#include "support/legibility_check.h"
#include "ui/ui_screenshots.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include <climits>
#include <sstream>

namespace nurv::testing {
namespace {

class LegibilityViewsSectionsTest : public EverySectionStandinTest {
protected:
    // The window rendered once, written as `where`, and its findings.
    std::string findingsOfWindow(const QString& where) {
        for (int turn = 0; turn < 3; ++turn) spinPending();
        const QImage image = renderedAsShown(*host);
        EXPECT_TRUE(saveScreenshot(image, QStringLiteral("legibility_views_") + where));
        std::ostringstream report;
        for (const LegibilityFinding& finding : legibilityFindings(*host, image))
            report << "\n  " << where.toStdString() << " | " << finding;
        return report.str();
    }
    static QString themeName(bool dark) { return dark ? QStringLiteral("dark") : QStringLiteral("light"); }
};

TEST_F(LegibilityViewsSectionsTest, TheAnalyticsSectionReadsAt900And1280PixelsInBothThemes) {
    host->resize(1280, 800);
    ASSERT_NO_FATAL_FAILURE(signInBy(QStringLiteral("super"), QStringLiteral("velo-super")));
    std::string findings;
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        for (const int width : {900, 1280}) {
            host->resize(width, 800);
            ASSERT_TRUE(openAndSettle(AppSection::analytics));
            // The panels show once the section's report is in.
            static_cast<void>(runWhileServed(
                [&] {
                    const QLabel* value = host->findChild<QLabel*>(QStringLiteral("analytics_kpi_value"));
                    return value != nullptr && value->isVisibleTo(host.get());
                },
                300));
            findings += findingsOfWindow(QStringLiteral("analytics_%1_%2").arg(themeName(dark)).arg(width));
            // Each tile's figure on one line in its card, the card whole in
            // its place (a wrapped label hides a figure cut at its width).
            int figures = 0;
            for (QLabel* value : host->findChildren<QLabel*>(QStringLiteral("analytics_kpi_value"))) {
                if (!value->isVisibleTo(host.get())) continue;
                ++figures;
                const QWidget* card = value->parentWidget();
                const int needed = value->fontMetrics().horizontalAdvance(value->text());
                EXPECT_LE(needed, value->contentsRect().width() + 1)
                    << width << " px: \"" << value->text().toStdString() << "\" needs " << needed << " px";
                EXPECT_TRUE(card->parentWidget()->rect().contains(card->geometry()))
                    << width << " px: the tile of \"" << value->text().toStdString() << "\" is " << card->width()
                    << " px in a place of " << card->parentWidget()->width();
            }
            EXPECT_GE(figures, 7) << width << " px";
            // At 1280 px the monthly summary shows all its columns, «Проверить»
            // the last, without scrolling sideways.
            if (width == 1280) {
                const auto* months = host->findChild<QTableWidget*>(QStringLiteral("analytics_month_table"));
                ASSERT_NE(months, nullptr);
                EXPECT_EQ(months->horizontalScrollBar()->maximum(), 0)
                    << "the columns need " << months->horizontalHeader()->length() << " px, the table shows "
                    << months->viewport()->width();
            }
        }
    }
    EXPECT_TRUE(findings.empty()) << findings;
}

// Each entry of the settings list: the subtitle below its bold title shows
// its lines whole, two at most, inside the entry.
TEST_F(LegibilityViewsSectionsTest, TheSettingsListShowsItsSubtitlesWholeAt1400By940) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInBy(QStringLiteral("super"), QStringLiteral("velo-super")));
    std::string findings;
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        ASSERT_TRUE(openAndSettle(AppSection::settings));
        findings += findingsOfWindow(QStringLiteral("settings_%1_1400x940").arg(themeName(dark)));
        int entries = 0;
        for (QPushButton* entry : host->findChildren<QPushButton*>()) {
            if (!entry->objectName().startsWith(QStringLiteral("settings_section_")) || !entry->isVisibleTo(host.get()))
                continue;
            const QList<QLabel*> labels = entry->findChildren<QLabel*>();
            QLabel* subtitle = nullptr;
            for (QLabel* label : labels)
                if (label->wordWrap()) subtitle = label;
            if (subtitle == nullptr) continue;
            ++entries;
            SCOPED_TRACE(entry->objectName().toStdString());
            const QFontMetrics metrics(subtitle->font());
            const int lines = metrics
                                  .boundingRect(QRect(0, 0, subtitle->contentsRect().width(), INT_MAX),
                                                Qt::TextWordWrap, subtitle->text())
                                  .height() /
                              metrics.lineSpacing();
            const int shownLines = std::min(lines, 2);
            EXPECT_GE(subtitle->contentsRect().height() + 1, shownLines * metrics.lineSpacing())
                << dark << " \"" << subtitle->text().toStdString() << "\" in " << subtitle->height() << " px, " << lines
                << " lines of " << metrics.lineSpacing() << "; the entry " << entry->width() << "x" << entry->height();
            const QRect inEntry(subtitle->mapTo(entry, QPoint(0, 0)), subtitle->size());
            EXPECT_TRUE(entry->rect().contains(inEntry)) << "the subtitle goes beyond its entry";
        }
        EXPECT_GE(entries, 5);
    }
    EXPECT_TRUE(findings.empty()) << findings;
}

// Every section's content stands inset from the sidebar as the screen tabs
// do: no text, control or list of it begins within 8 px of the content's
// left edge (the points and analytics screens were flush with the sidebar).
TEST_F(LegibilityViewsSectionsTest, EverySectionsContentIsInsetFromTheSidebar) {
    host->resize(1280, 800);
    ASSERT_NO_FATAL_FAILURE(signInBy(QStringLiteral("super"), QStringLiteral("velo-super")));
    std::string flush;
    int checked = 0;
    for (const AppSection section : sectionsOfLogin()) {
        if (!openAndSettle(section)) continue;
        for (int turn = 0; turn < 3; ++turn) spinPending();
        const QWidget* content = host->findChild<QWidget*>(QStringLiteral("nurv3-content"));
        if (content == nullptr || !content->isVisible()) continue;
        const QWidget* tabs = content->findChild<QWidget*>(QStringLiteral("nurv3-screen-tab-bar"));
        ++checked;
        for (const QWidget* widget : content->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(host.get()) || widget->isWindow() || widget->width() < 4) continue;
            if (tabs != nullptr && (widget == tabs || tabs->isAncestorOf(widget))) continue;
            const bool reads = (qobject_cast<const QLabel*>(widget) != nullptr &&
                                !static_cast<const QLabel*>(widget)->text().trimmed().isEmpty()) ||
                               qobject_cast<const QAbstractButton*>(widget) != nullptr ||
                               qobject_cast<const QLineEdit*>(widget) != nullptr ||
                               qobject_cast<const QComboBox*>(widget) != nullptr ||
                               qobject_cast<const QAbstractItemView*>(widget) != nullptr;
            if (!reads) continue;
            const int left = widget->mapTo(content, QPoint(0, 0)).x();
            if (left < 0 || left >= 8) continue;  // scrolled away, or inset
            flush += "\n  " + std::string(enumValueName(section)) + ": " + widget->metaObject()->className() + " " +
                     widget->objectName().toStdString() + " at " + std::to_string(left) + " px";
            break;
        }
    }
    EXPECT_GE(checked, 10);
    EXPECT_TRUE(flush.empty()) << flush;
}

}  // namespace
}  // namespace nurv::testing
