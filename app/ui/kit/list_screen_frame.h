#pragma once
// The frame a record list screen (the rentals and the repairs lists) is
// built in: the screen's column opening with its title row, and the page of
// its table (the header's slot over the list).

#include <QString>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace nurv {

class DataListView;

struct ListScreenFrame {
    QVBoxLayout* column = nullptr;
    // The 20 px bold title and, beside it taking the rest, the muted
    // summary; a screen may add its own buttons after them.
    QHBoxLayout* titleRow = nullptr;
    QLabel* summary = nullptr;
};
// The column of `screen` (16 and 12 px margins, 8 apart) with the title row
// in it; the title and summary are named "<prefix>_title" and `summaryName`.
// Their colours come from the theme's label rules (no style sheet on the
// screen, which every widget built in it would match).
ListScreenFrame buildListScreenFrame(QWidget* screen, const QString& title, const QString& prefix,
                                     const QString& summaryName);

struct ListTablePage {
    QWidget* page = nullptr;
    QVBoxLayout* layout = nullptr;
    QVBoxLayout* headerSlot = nullptr;
    DataListView* list = nullptr;  // scrolls by pixels
};
ListTablePage buildListTablePage(const QString& listName);

}  // namespace nurv
