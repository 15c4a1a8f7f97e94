/*
 * Turns typing into a delayed search and a keyboard-driven list of rows. An edit of the text
 * cancels the waiting call and raises generation_; after the pause a coroutine awaits the shell's
 * search and hands its answer to applyResults, which drops it if the number or the text has moved
 * on. showResults rebuilds the rows in a panel that is a child of the window rather than of the
 * field, so the field has to delete it. A click on a row and Enter in the line edit both end in
 * topBarSearchSelected, which clears the field before it calls the opener.
 */
#include "navigation/next_frame/shell_search_field.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "navigation/next_frame/frame_label.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/theme/app_palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <exception>
#include <utility>

namespace nurv {

namespace {

// Takes its arguments by value because the coroutine can outlive the call that starts it: a
// reference to the field's search_ or to the caller's text could change or dangle during the wait.
QCoro::Task<void> runShellSearch(QPointer<TopBarSearchField> field, ShellSearchCall search, std::string text,
                                 long long generation) {
    std::vector<ShellSearchResult> results;
    try {
        results = co_await search(text);
    } catch (const std::exception& error) {
        // The failure reads as the only row, so that the user sees it.
        results = {ShellSearchResult{Nurv3SearchKind::none, "", personErrorText(error), "", std::nullopt}};
    }
    // The QPointer is null if the field was destroyed during the wait. A failure passes through
    // the same generation test, so an outdated search cannot show its error.
    if (field) field->applyResults(generation, text, std::move(results));
}

}  // namespace

// The key doubles as the row's object name; rows of kind none share one key, whatever their id.
QString shellSearchResultKey(const ShellSearchResult& result) {
    if (result.kind == Nurv3SearchKind::none) return QStringLiteral("nurv3-search-none");
    return QStringLiteral("nurv3-search-") + toQString(enumValueName(result.kind)) + QStringLiteral("-") +
           toQString(result.id);
}

QIcon shellSearchKindIcon(Nurv3SearchKind kind) {
    switch (kind) {
        case Nurv3SearchKind::rental:
            return appBikeIcon();
        case Nurv3SearchKind::client:
            return appPersonIcon();
        case Nurv3SearchKind::inventory:
            return appBikeIcon();
        case Nurv3SearchKind::part:
            return appBoxIcon();
        case Nurv3SearchKind::service:
            return appToolsIcon();
        case Nurv3SearchKind::repair:
            return appToolsIcon();
        case Nurv3SearchKind::none:
            break;
    }
    return appSearchIcon();
}

ShellSearchResultRow::ShellSearchResultRow(ShellSearchResult result, bool highlighted, const AppPalette& palette,
                                           std::function<void(const ShellSearchResult&)> open, QWidget* parent)
    : QWidget(parent), result_(std::move(result)), open_(std::move(open)) {
    // Set first, as the icon's object name below is built from it.
    setObjectName(shellSearchResultKey(result_));
    const bool none = result_.kind == Nurv3SearchKind::none;
    // Painted, not a style sheet on the object name: a result id such as
    // "client:next:5" would read as pseudo-states in a selector.
    if (highlighted) highlight_ = palette.primaryTint;
    if (!none) setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    row->addWidget(drawnIconLabel(shellSearchKindIcon(result_.kind), none ? palette.textMuted : palette.primaryStrong,
                                  18, this, objectName() + QStringLiteral("-icon")));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = frameLabel(toQString(result_.title), none ? palette.textMuted : palette.text, this);
    // Appended, as setStyleSheet replaces the whole sheet and would drop the label's own style.
    if (!none) title->setStyleSheet(title->styleSheet() + QStringLiteral(" font-weight: 700;"));
    texts->addWidget(title);
    if (!result_.subtitle.empty()) texts->addWidget(frameLabel(toQString(result_.subtitle), palette.textMuted, this));
    row->addLayout(texts, 1);
}

void ShellSearchResultRow::paintEvent(QPaintEvent*) {
    if (!highlight_.isValid()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlight_);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void ShellSearchResultRow::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Qt sends the release to the widget that got the press, so the position is tested: moving off
    // the row before letting go cancels the choice.
    if (result_.kind != Nurv3SearchKind::none && rect().contains(event->position().toPoint()) && open_) open_(result_);
}

TopBarSearchField::TopBarSearchField(Clock& clock, ShellSearchCall search,
                                     std::function<void(const ShellSearchResult&)> openResult, QWidget* parent)
    : QWidget(parent),
      clock_(clock),
      search_(std::move(search)),
      openResult_(std::move(openResult)),
      edit_(new QLineEdit(this)),
      clear_(new QToolButton(this)) {
    setFixedHeight(42);
    edit_->setObjectName(QStringLiteral("nurv3-search"));
    edit_->setPlaceholderText(QStringLiteral("Клиент, телефон, велосипед"));
    edit_->setFixedHeight(42);
    applyPalette();
    clear_->setObjectName(QStringLiteral("nurv3-search-clear"));
    clear_->setText(QStringLiteral("✕"));
    showGlyphAsDrawnIcon(clear_, appPaletteOf(parentWidget()).textMuted, 14);
    clear_->setToolTip(QStringLiteral("Очистить"));
    clear_->setAccessibleName(QStringLiteral("Очистить"));
    clear_->setAutoRaise(true);
    clear_->hide();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the line edit is in the layout; the clear button floats over its right end and is
    // placed by textChanged.
    layout->addWidget(edit_);
    connect(edit_, &QLineEdit::textChanged, this, [this] { textChanged(); });
    connect(clear_, &QToolButton::clicked, this, [this] { edit_->clear(); });
    edit_->installEventFilter(this);
}

// The left inset is 1 + 12 = 13 px without focus and 2 + 11 = 13 px with it; the right one is 1 +
// 34 = 2 + 33 = 35 px, which leaves room for the clear button.
void TopBarSearchField::applyPalette() {
    const AppPalette& palette = appPaletteOf(parentWidget());
    // A rounded outline of radius 10, drawn thicker in the focus colour while
    // the field has the focus (the padding keeps the text in place).
    edit_->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 10px; padding: 0 34px 0 12px; } "
                       "QLineEdit:focus { border: 2px solid %4; padding: 0 33px 0 11px; }")
            .arg(palette.surfaceSubtle.name(), palette.text.name(), palette.border.name(), palette.primary.name()));
}

TopBarSearchField::~TopBarSearchField() {
    // The panel belongs to the window, so it would outlive the field while its rows still call the
    // field through a captured this. If the window has deleted it already, the QPointer is null.
    if (panel_) delete panel_.data();
}

// A search still waiting for its delay uses the new call, as search_ is read when the delay ends.
// One already running keeps its own copy, and its answer is still accepted because generation_
// stays.
void TopBarSearchField::setCallbacks(ShellSearchCall search, std::function<void(const ShellSearchResult&)> openResult) {
    search_ = std::move(search);
    openResult_ = std::move(openResult);
}

void TopBarSearchField::textChanged() {
    pending_.cancel();
    clear_->setVisible(!edit_->text().isEmpty());
    clear_->move(edit_->width() - 34, (height() - clear_->sizeHint().height()) / 2);
    clear_->raise();
    // Makes the answer of a search under way stale, even when the text falls below the limit and
    // no new search starts.
    ++generation_;
    // Counted in code points after trimming: " a " gives 1 and closes the list, "ab" gives 2 and
    // starts the delay.
    if (codePointCount(trimText(toStdString(edit_->text()))) < 2) {
        results_.clear();
        hideResults();
        return;
    }
    pending_ = ScheduledCall(clock_, kShellSearchDelay, [this] { topBarSearchSuggestions(); });
}

void TopBarSearchField::topBarSearchSuggestions() {
    if (!search_) return;
    const std::string text = trimText(toStdString(edit_->text()));
    static_cast<void>(runShellSearch(QPointer<TopBarSearchField>(this), search_, text, generation_));
}

void TopBarSearchField::applyResults(long long generation, const std::string& text,
                                     std::vector<ShellSearchResult> results) {
    if (generation != generation_ || text != trimText(toStdString(edit_->text()))) return;
    results_ = std::move(results);
    // Back to the first row, so an index from a longer earlier list cannot reach past the end of
    // the new one.
    highlighted_ = 0;
    showResults();
}

void TopBarSearchField::topBarSearchSelected(const ShellSearchResult& result) {
    if (result.kind == Nurv3SearchKind::none) return;
    // Copied because result may be an element of results_, which edit_->clear() empties through
    // textChanged. The opener is copied too, so it stays valid if the call replaces the field's
    // callbacks.
    const ShellSearchResult chosen = result;
    const auto open = openResult_;
    // The text and the remembered query go, and the field gives up the
    // focus before the result opens.
    edit_->clear();
    edit_->clearFocus();
    if (open) open(chosen);
}

void TopBarSearchField::showResults() {
    if (results_.empty()) {
        hideResults();
        return;
    }
    QWidget* host = window();
    const AppPalette& palette = appPaletteOf(this);
    // Created once and then reused; with the window as its parent it can extend below the 42 px
    // field and over the content.
    if (!panel_) {
        panel_ = new QWidget(host);
        panel_->setObjectName(QStringLiteral("nurv3-search-results"));
        panel_->setAttribute(Qt::WA_StyledBackground);
        auto* outer = new QVBoxLayout(panel_);
        outer->setContentsMargins(6, 6, 6, 6);
        scroll_ = new QScrollArea(panel_);
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        outer->addWidget(scroll_);
    }
    panel_->setStyleSheet(QStringLiteral("#nurv3-search-results { background: %1; border: 1px solid %2; "
                                         "border-radius: 12px; }")
                              .arg(palette.surface.name(), palette.border.name()));
    auto* body = new QWidget;
    rows_ = new QVBoxLayout(body);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(2);
    auto open = [this](const ShellSearchResult& r) { topBarSearchSelected(r); };
    QWidget* highlightedRow = nullptr;
    for (std::size_t i = 0; i < results_.size(); ++i) {
        auto* row = new ShellSearchResultRow(results_[i], static_cast<int>(i) == highlighted_, palette, open, body);
        if (static_cast<int>(i) == highlighted_) highlightedRow = row;
        rows_->addWidget(row);
    }
    rows_->addStretch(1);
    // setWidget deletes the previous body with its rows, so a new answer or a highlight move
    // replaces the whole list.
    scroll_->setWidget(body);
    // The rows lie on the panel's surface: neither the viewport nor the body
    // (setWidget turns its fill on) paints the platform's colours over it.
    scroll_->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    const QPoint at = mapTo(host, QPoint(0, height() + 6));
    // Twice the 6 px margin plus 2: a body of 100 px gives 114, one of 500 px gives 514, which is
    // cut to 420 and scrolled.
    const int wanted = body->sizeHint().height() + 14;
    panel_->setGeometry(at.x(), at.y(), std::max(width(), 360), std::min(wanted, kShellSearchResultsMaxHeight));
    panel_->show();
    panel_->raise();
    // Brings the highlighted row into view once the rows are laid out.
    QPointer<QScrollArea> scroll(scroll_);
    QPointer<QWidget> target(highlightedRow);
    QTimer::singleShot(0, panel_, [scroll, target] {
        if (scroll && target) scroll->ensureWidgetVisible(target, 0, 4);
    });
}

void TopBarSearchField::hideResults() {
    if (panel_) panel_->hide();
}

bool TopBarSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int count = static_cast<int>(results_.size());
        // A count above zero also guards the remainder and the index below. With the list closed
        // the keys go on to the line edit.
        const bool open = panel_ && panel_->isVisible() && count > 0;
        if (open && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            // Wraps at both ends: with 3 rows, Up from 0 gives (0 + 2) % 3 = 2 and Down from 2
            // gives 3 % 3 = 0. Adding count - 1 keeps the value from going negative.
            highlighted_ = (highlighted_ + (key->key() == Qt::Key_Down ? 1 : count - 1)) % count;
            showResults();
            return true;
        }
        if (open && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            topBarSearchSelected(results_[static_cast<std::size_t>(highlighted_)]);
            return true;
        }
        if (open && key->key() == Qt::Key_Escape) {
            hideResults();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace nurv
