/*
 * Turns scrolling near a list's end into one delayed load at a time. The scroll bar's moves reach
 * onScrolled, which starts a pause; when it runs out, fire checks the state again and calls the
 * loader given to update. A generation number, raised when the reset key changes, marks older
 * pauses and loads as stale. The shared alive flag lets callbacks find out that the list is gone
 * before they touch it.
 */
#include "ui/kit/paging_scroll_frame.h"

#include "ui/theme/app_colors.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>

#include <limits>
#include <utility>

namespace nurv {

namespace {

constexpr int kLoadingBarHeight = 34;

// Keeps the loading bar on the area's lower edge when the area resizes.
class PagingBarPlacer : public QObject {
public:
    PagingBarPlacer(QObject* parent, std::function<void()> place) : QObject(parent), place_(std::move(place)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) place_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> place_;
};

}  // namespace

PagedScrollList::~PagedScrollList() { *alive_ = false; }

void PagedScrollList::update(bool canLoadMore, bool loadingMore, std::size_t resetKey,
                             std::function<void()> onLoadMore) {
    // The first update only records its key, since there is no earlier list to drop.
    if (keySet_ && resetKey != key_) {
        ++generation_;
        pending_.cancel();
        inFlight_ = false;
    }
    keySet_ = true;
    key_ = resetKey;
    canLoadMore_ = canLoadMore;
    loadingMore_ = loadingMore;
    load_ = std::move(onLoadMore);
    if (!bar_.isNull()) {
        bar_->setVisible(loadingMore_);
        if (loadingMore_) placeBar();
    }
}

void PagedScrollList::onScrolled(int distanceToEnd) {
    // Away from the end again (scrolled back, or rows came): a pause that
    // started near the old end asks for nothing.
    if (std::max(distanceToEnd, 0) > kPagingTriggerDistance) {
        pending_.cancel();
        return;
    }
    if (!canLoadMore_ || loadingMore_ || inFlight_ || !load_) return;
    const std::int64_t generation = generation_;
    // The generation is captured by value, so a reset during the pause makes fire turn the call
    // down.
    pending_ = ScheduledCall(clock_, kPagingPause, [this, generation] { fire(generation); });
}

void PagedScrollList::fire(std::int64_t generation) {
    // With no area to ask, the list counts as shown. The other conditions are repeated because
    // update may have changed them during the pause.
    const bool shown = area_.isNull() ? true : area_->isVisible();
    if (!shown || generation != generation_ || !canLoadMore_ || loadingMore_ || inFlight_ || !load_) return;
    inFlight_ = true;
    // This copy keeps the flag readable even if the load destroys the list.
    const std::shared_ptr<bool> alive = alive_;
    // The load may rebuild the list's owner; the frame may be gone after it.
    const std::function<void()> load = load_;
    // The page loaders report their own failures; an exception must not
    // cross the event loop that runs the pause.
    try {
        load();
    } catch (...) {
    }
    // The flag is read first, as generation_ may no longer exist. If the load began in generation
    // 4 and a reset made it 5, the mark now belongs to generation 5 and stays untouched.
    if (*alive && generation == generation_) inFlight_ = false;
}

void PagedScrollList::attach(QAbstractScrollArea* area) {
    area_ = area;
    if (area == nullptr) return;
    const AppColors& colors = currentAppColors();
    auto* bar = new QWidget(area);
    bar->setObjectName(QStringLiteral("paging_loading_bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#paging_loading_bar { background: %1; border-top: 1px solid %2; }")
                           .arg(colors.surface.name(), colors.border.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 4, 12, 4);
    auto* progress = new QProgressBar(bar);
    progress->setRange(0, 0);
    progress->setFixedSize(120, 6);
    progress->setTextVisible(false);
    row->addWidget(progress);
    auto* text = new QLabel(QStringLiteral("Загружается следующая страница"), bar);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    row->addWidget(text, 1);
    bar->setVisible(loadingMore_);
    bar_ = bar;
    // The filter and the scroll connection below both hang on the bar, so they end with it; the
    // flag covers a list that goes before its area.
    area->installEventFilter(new PagingBarPlacer(bar, [this, alive = alive_] {
        if (*alive) placeBar();
    }));
    const std::shared_ptr<bool> alive = alive_;
    QScrollBar* scroll = area->verticalScrollBar();
    QObject::connect(scroll, &QScrollBar::valueChanged, bar, [this, alive, scroll](int value) {
        if (*alive) onScrolled(scroll->maximum() - value);
    });
    placeBar();
}

void PagedScrollList::placeBar() {
    if (bar_.isNull() || area_.isNull()) return;
    const QRect inner = area_->rect();
    // QRect::bottom() is the last row inside, hence the + 1: in an area 400 high it is 399, and
    // the bar starts at 366 and covers rows 366 to 399.
    bar_->setGeometry(inner.left(), inner.bottom() + 1 - kLoadingBarHeight, inner.width(), kLoadingBarHeight);
    bar_->raise();
}

std::optional<int> historyPagingDistance(const QScrollBar& bar, bool scrolled, bool fillingForFilter) {
    const int distance = bar.maximum() - bar.value();
    if (fillingForFilter) return distance;
    // Nothing to scroll: the largest distance lies beyond the trigger, so onScrolled cancels a
    // waiting pause instead of starting one.
    if (bar.maximum() == 0) return std::numeric_limits<int>::max();
    // After a layout, a distance of 100 tells nothing, while 400 is passed on and cancels the
    // pause, being over 260.
    if (!scrolled) return distance > kPagingTriggerDistance ? std::optional<int>(distance) : std::nullopt;
    return distance;
}

}  // namespace nurv
