#pragma once
// The paging of a scrolled list of row widgets: the content builds one page
// of rows at a time, and the next page is asked for while the scroll bar is
// within a view's height of its end (or the rows built do not fill the
// view), as long as the area still shows that content. A season's list so
// builds the widgets of the rows a person can reach, not of all of them.

#include <QScrollArea>
#include <QWidget>

#include <functional>

namespace nurv {

// `addPage` builds the next page and does nothing once every row is built;
// it is called from the event loop, never while the area lays itself out.
void addPagesAsScrolled(QScrollArea* area, QWidget* content, std::function<void()> addPage);

}  // namespace nurv
