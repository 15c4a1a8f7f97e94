#pragma once
// Asks for the next page of a list when it is scrolled near its end: after
// the scrolling rests for a short pause, one page at a time, and never for a
// pause that started before the listed data were filtered differently (the
// reset key). Attached to a scroll area it follows the area's vertical
// scrolling and lays a "next page" bar over the area's lower edge while a
// page loads.

#include "core/base/clock.h"

#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

class QAbstractScrollArea;
class QScrollBar;
class QWidget;

namespace nurv {

inline constexpr int kPagingTriggerDistance = 260;  // px before the end
inline constexpr Duration kPagingPause = std::chrono::milliseconds(120);

// What a list whose history pages hold older rows than its opening filter
// shows tells its paging (`PagedScrollList::onScrolled`) after a move of its
// scroll bar (`scrolled`) or a layout or new rows: a page is begun only by
// the person's scroll, or while the rows of a filter the person chose do not
// fill the list. A list that fits drops a pending page; a layout or new rows
// drop one only when the end moved away from it. Nothing to tell: none.
// Without this the list would page through its whole history on its own
// whenever it ends a little past its bottom.
std::optional<int> historyPagingDistance(const QScrollBar& bar, bool scrolled, bool fillingForFilter);

class PagedScrollList {
public:
    explicit PagedScrollList(Clock& clock) : clock_(clock) {}
    ~PagedScrollList();
    PagedScrollList(const PagedScrollList&) = delete;
    PagedScrollList& operator=(const PagedScrollList&) = delete;

    // Set on every rebuild. A changed key drops a pending pause and the
    // in-flight mark (a load already running no longer clears the new one).
    void update(bool canLoadMore, bool loadingMore, std::size_t resetKey, std::function<void()> onLoadMore);
    // The list's distance from its end after a scroll; a distance beyond
    // the trigger drops a pending pause.
    void onScrolled(int distanceToEnd);
    // Follows the area's vertical scroll bar and shows the loading bar over
    // it; while the area is hidden a pause that ends asks for nothing.
    void attach(QAbstractScrollArea* area);

    bool loadPending() const { return pending_.active(); }
    bool inFlight() const { return inFlight_; }
    std::int64_t generation() const { return generation_; }
    // The bar over the attached area, none before attach.
    QWidget* loadingBar() const { return bar_; }

private:
    void fire(std::int64_t generation);
    void placeBar();

    Clock& clock_;
    bool canLoadMore_ = false;
    bool loadingMore_ = false;
    bool inFlight_ = false;
    bool keySet_ = false;
    std::size_t key_ = 0;
    std::int64_t generation_ = 0;
    std::function<void()> load_;
    ScheduledCall pending_;
    QPointer<QAbstractScrollArea> area_;
    QPointer<QWidget> bar_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nurv
