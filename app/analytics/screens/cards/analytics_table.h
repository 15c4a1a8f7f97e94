#pragma once
// The tables and folding sections of the analytics panels: a table as high
// as its rows that scrolls sideways, numeric columns right-aligned; a
// section with a title and subtitle whose content a tap on the header shows
// or hides.

#include <QFont>
#include <QFrame>
#include <QString>
#include <QStringList>

#include <set>
#include <vector>

class QTableWidget;
class QToolButton;

namespace nurv {

// The text cut to at most `lines` lines of `width`, ending with "…" when cut.
QString elideToLines(const QString& text, const QFont& font, int width, int lines);

struct AnalyticsTableColumn {
    QString title;
    bool numeric = true;
    int width = 0;     // 0: fitted to the contents
    int maxLines = 1;  // cells wrapped to at most this many lines
};

QTableWidget* analyticsTable(const QString& objectName, const std::vector<AnalyticsTableColumn>& columns,
                             const std::vector<QStringList>& rows);
// Rows and header together: the table never scrolls vertically.
void fitTableHeight(QTableWidget* table);

class ExpandableSection : public QFrame {
    Q_OBJECT
public:
    ExpandableSection(const QString& objectName, const QString& title, const QString& subtitle, QWidget* content,
                      bool open, QWidget* parent = nullptr);
    bool isOpen() const { return open_; }
    void setOpen(bool open);
    QToolButton* header() const { return header_; }

private:
    QToolButton* header_;
    QWidget* content_;
    QString title_;
    bool open_;
};

}  // namespace nurv
