/*
 * Builds the widgets and layouts that list screens share and hands back pointers to them, so that
 * a screen can add its own parts.
 */
#include "ui/kit/list_screen_frame.h"

#include "ui/kit/data_list_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nurv {

ListScreenFrame buildListScreenFrame(QWidget* screen, const QString& title, const QString& prefix,
                                     const QString& summaryName) {
    ListScreenFrame frame;
    // Installs the column as the screen's layout, so `screen` must not have one yet.
    frame.column = new QVBoxLayout(screen);
    frame.column->setContentsMargins(16, 12, 16, 12);
    frame.column->setSpacing(8);
    frame.titleRow = new QHBoxLayout;
    auto* heading = new QLabel(title);
    heading->setObjectName(prefix + QStringLiteral("_title"));
    QFont font = heading->font();
    font.setPixelSize(20);
    font.setWeight(QFont::Bold);
    heading->setFont(font);
    frame.summary = new QLabel;
    frame.summary->setObjectName(summaryName);
    frame.summary->setProperty("muted", true);
    // An explicit minimum overrides the one from the text, so a long summary is cut short instead
    // of forcing the screen wider.
    frame.summary->setMinimumWidth(40);
    frame.titleRow->addWidget(heading);
    frame.titleRow->addSpacing(12);
    frame.titleRow->addWidget(frame.summary, 1);
    // The labels were created without a parent; joining the column makes them children of
    // `screen`.
    frame.column->addLayout(frame.titleRow);
    return frame;
}

ListTablePage buildListTablePage(const QString& listName) {
    ListTablePage page;
    page.page = new QWidget;
    page.layout = new QVBoxLayout(page.page);
    page.layout->setContentsMargins(0, 0, 0, 0);
    page.layout->setSpacing(0);
    page.headerSlot = new QVBoxLayout;
    page.layout->addLayout(page.headerSlot);
    // The list is not put into `page.layout` here and has no parent until the caller places it.
    page.list = new DataListView;
    page.list->setObjectName(listName);
    page.list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    return page;
}

}  // namespace nurv
