/*
 * Turns typing into delayed local searches and their hits into clickable rows. A text change
 * cancels the waiting call, takes a new generation number and arms a search on the clock; its
 * coroutine brings the hits back to `applyResults`, which drops those of an older generation.
 * `textChanged`, `applyResults` and `applyFrequentQueries` each end in `rebuildBody`, which draws
 * the list afresh from the query, the search state and the stored lists. A click on a hit or the
 * Enter key goes through `openHit`, which records the query, closes the palette and then hands the
 * hit to the service.
 */
#include "navigation/next_frame/global_search_palette.h"

#include "core/base/text.h"
#include "navigation/next_frame/frame_label.h"
#include "navigation/sections/workspace_sections.h"
#include "navigation/workspace/global_search_palette_route.h"
#include "navigation/workspace/shell_shortcuts.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/controls/elided_text.h"
#include "ui/kit/layout_clearing.h"
#include "ui/theme/app_colors.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

// The parameters are values because the coroutine outlives the scheduled call that starts it. The
// palette may be destroyed while the search runs; its QPointer is null then and the hits are
// dropped.
QCoro::Task<void> runSearch(QPointer<GlobalSearchPalette> palette, GlobalSearchPaletteService* service,
                            std::string text, long long generation) {
    std::vector<FoundSearchHit> hits = co_await service->searchLocalCaches(std::move(text));
    if (palette) palette->applyResults(generation, std::move(hits));
}

QCoro::Task<void> loadFrequentSearchSuggestions(QPointer<GlobalSearchPalette> palette,
                                                GlobalSearchPaletteService* service) {
    std::vector<std::string> queries = co_await service->frequentSearchTerms();
    if (palette) palette->applyFrequentQueries(std::move(queries));
}

// Recording comes first, and the palette is checked again after the wait: if it was closed or
// destroyed meanwhile, the hit isn't opened. Of two quick clicks the first one through closes the
// palette, so the second ends at this check and the record opens once. The service pointer is the
// coroutine's own, so the last call doesn't need the palette that was just closed.
QCoro::Task<void> recordThenOpen(QPointer<GlobalSearchPalette> palette, GlobalSearchPaletteService* service,
                                 std::string query, FoundSearchHit hit) {
    co_await service->recordSearchFrequency(std::move(query));
    if (!palette || palette->closed()) co_return;
    palette->closePalette();
    service->openFoundRecord(std::move(hit));
}

// A found record's icon by its kind: a person, a bike, a storage box, a pen,
// a hammer with a screwdriver, else a magnifier.
QIcon kindIcon(const std::string& kind) {
    if (kind == "client") return appPersonIcon();
    if (kind == "inventory") return appBikeIcon();
    if (kind == "part") return appBoxIcon();
    if (kind == "service") return appEditIcon();
    if (kind == "repair") return appToolsIcon();
    return appSearchIcon();
}

// A clickable row of the palette's body.
class PaletteRow : public QWidget {
public:
    PaletteRow(std::function<void()> action, QWidget* parent) : QWidget(parent), action_(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QWidget::mouseReleaseEvent(event);
        // A release outside the row does nothing, so a press can be taken back by dragging off.
        // The action comes last because it can rebuild the body and clear this very row.
        if (rect().contains(event->position().toPoint()) && action_) action_();
    }

private:
    std::function<void()> action_;
};

// Mouse events pass through the label to the widget under it, so a click on a row's text reaches
// `PaletteRow`.
QLabel* styledLabel(const QString& text, const QColor& color, QWidget* parent, int pixelSize = 0, int weight = 0) {
    QLabel* label = frameLabel(text, color, parent, pixelSize, weight);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A hit's line, cut with an ellipsis at the palette's edge (the whole text
// as its tooltip): a long repair title would run past the palette.
QLabel* hitLine(const QString& text, const QColor& color, QWidget* parent, int pixelSize = 0, int weight = 0) {
    // `frameLabel` makes a plain QLabel that can't shorten its text, so the same colour, size and
    // weight rules are written here for the eliding label.
    auto* label = new ElidedLabel(text, parent);
    QString style = QStringLiteral("color: %1;").arg(color.name());
    if (pixelSize > 0) style += QStringLiteral(" font-size: %1px;").arg(pixelSize);
    if (weight > 0) style += QStringLiteral(" font-weight: %1;").arg(weight);
    label->setStyleSheet(style);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

// Keeps the card 12 px off the window's edges where there is room. A trigger at (500, 8), 360 px
// wide, in a 1280x800 window gives width 360, left 500, top 12 and maxHeight 768. In a 300 px wide
// window the width falls to 276 and left to 12. The inner `std::max(12, …)` keeps the upper bound
// from going below the lower one, which `std::clamp` requires.
PalettePlacement globalSearchPalettePlacement(QRect trigger, QSize window) {
    PalettePlacement p;
    p.width = std::min(trigger.width(), std::max(220, window.width() - 24));
    p.left = std::clamp(trigger.left(), 12, std::max(12, window.width() - p.width - 12));
    p.top = std::clamp(trigger.top(), 12, std::max(12, window.height() - 180));
    p.maxHeight = std::max(160, window.height() - p.top - 20);
    return p;
}

// An unknown key gives nullopt. `openHit` uses the result just as a yes or no: a hit without a
// section here can't be opened.
std::optional<AppSection> findPaletteSection(const std::string& sectionKey, const std::vector<AppSection>& palette,
                                             const std::vector<AppSection>& host) {
    for (AppSection section : palette)
        if (appSectionKey(section) == sectionKey) return section;
    if (sectionKey == "workshop" && std::find(host.begin(), host.end(), AppSection::repair) != host.end())
        return AppSection::repair;
    return std::nullopt;
}

// Kinds not listed share the last caption. `rebuildBody` compares the kinds and not the captions,
// so two neighbouring unlisted kinds each get that caption.
std::string paletteGroupCaption(const std::string& kind) {
    if (kind == "client") return "Клиенты";
    if (kind == "inventory") return "Инвентарь";
    if (kind == "part") return "Запчасти";
    if (kind == "service") return "Услуги";
    if (kind == "repair") return "Ремонты";
    return "Результаты";
}

// `sections_` is computed from the member `hostSections_`, since the parameter has been moved from
// by then. This relies on `hostSections_` being declared before `sections_` in the class.
GlobalSearchPalette::GlobalSearchPalette(Clock& clock, GlobalSearchPaletteService& service,
                                         std::vector<AppSection> hostSections, int maxHeight, QWidget* parent)
    : QWidget(parent),
      clock_(clock),
      service_(service),
      hostSections_(std::move(hostSections)),
      sections_(globalSearchPaletteSections(hostSections_)),
      field_(new QLineEdit(this)),
      progress_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("global-search-palette"));
    setAttribute(Qt::WA_StyledBackground);
    setMaximumHeight(maxHeight);
    const AppColors& colors = currentAppColors();
    setStyleSheet(
        QStringLiteral("#global-search-palette { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(colors.surface.name(), colors.border.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(14, 0, 14, 0);
    fieldRow->addWidget(drawnIconLabel(appSearchIcon(), colors.textMuted, 18, this));
    field_->setObjectName(QStringLiteral("global-search-field"));
    field_->setPlaceholderText(QStringLiteral("Поиск по NURV…"));
    field_->setFixedHeight(44);
    field_->setFrame(false);
    field_->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; color: %1; border: none; }").arg(colors.text.name()));
    fieldRow->addWidget(field_, 1);
    column->addLayout(fieldRow);
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(colors.border.name()));
    column->addWidget(divider);
    progress_->setObjectName(QStringLiteral("global-search-progress"));
    // An empty range turns the bar into a busy indicator without a percentage; the search reports
    // no progress.
    progress_->setRange(0, 0);
    progress_->setFixedHeight(3);
    progress_->setTextVisible(false);
    progress_->hide();
    column->addWidget(progress_);
    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area, its viewport and the body all take the surface colour, so that no default window
    // colour shows around the rows. The card's own sheet names the card alone by its object name.
    QPalette surface = scroll->palette();
    surface.setColor(QPalette::Window, colors.surface);
    surface.setColor(QPalette::Base, colors.surface);
    scroll->setPalette(surface);
    scroll->viewport()->setPalette(surface);
    body_ = new QWidget;
    body_->setPalette(surface);
    body_->setAutoFillBackground(true);
    body_->setObjectName(QStringLiteral("global-search-body"));
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(8, 6, 8, 6);
    bodyLayout_->setSpacing(2);
    // The layout is in place before the body is handed over, as QScrollArea expects; the scroll
    // area then owns the body.
    scroll->setWidget(body_);
    column->addWidget(scroll, 1);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(14, 6, 14, 0);
    footer->addWidget(styledLabel(QStringLiteral("от 2 символов"), colors.textMuted, this, 11));
    footer->addStretch(1);
    footer->addWidget(styledLabel(QStringLiteral("Esc — закрыть"), colors.textMuted, this, 11));
    column->addLayout(footer);
    // `textChanged` also fires for a text set by code, which is how a click on a frequent query
    // starts its search.
    connect(field_, &QLineEdit::textChanged, this, [this] { textChanged(); });
    field_->installEventFilter(this);
    rebuildBody();
    // Comes last because the answer may arrive at once and rebuild the body, which needs the
    // widgets above. Dropping the task object doesn't stop the coroutine.
    static_cast<void>(loadFrequentSearchSuggestions(QPointer<GlobalSearchPalette>(this), &service_));
}

void GlobalSearchPalette::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (focused_) return;
    focused_ = true;
    // The field takes the focus after the first frame.
    QPointer<QLineEdit> field(field_);
    // The palette is the timer's context, so the call is dropped if the palette goes first.
    // `focused_` limits this to the first show: a later show doesn't pull the focus back to the
    // field.
    QTimer::singleShot(0, this, [field] {
        if (field) field->setFocus();
    });
}

// Setting `closed_` first makes a second call return at once and makes late results, suggestions
// and clicks do nothing. The waiting search is cancelled too. The walk goes up through however
// many containers lie between the palette and its route; without a route the palette just hides.
void GlobalSearchPalette::closePalette() {
    if (closed_) return;
    closed_ = true;
    pending_.cancel();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<GlobalSearchPaletteRoute*>(w)) {
            route->close();
            return;
        }
    }
    hide();
}

void GlobalSearchPalette::textChanged() {
    pending_.cancel();
    query_ = toStdString(field_->text());
    const std::string trimmed = trimText(query_);
    // Counts code points, not bytes: a lone "я" is two bytes in UTF-8 but one character, so it
    // starts no search.
    const bool longEnough = codePointCount(trimmed) >= 2;
    // The flag is set at the keystroke and not when the search starts, so that the "nothing found"
    // line doesn't flash up during the delay. Earlier hits stay in view until the new ones replace
    // them.
    searching_ = longEnough;
    if (!longEnough) results_.clear();
    if (longEnough) {
        // Typing "ab" and then "abc" within the delay runs one search, for "abc". If the search
        // for "ab" is already under way as generation 1, its hits arrive when `generation_` is 2
        // and are dropped.
        const long long generation = ++generation_;
        pending_ = ScheduledCall(clock_, kPaletteSearchDelay, [this, trimmed, generation] {
            static_cast<void>(runSearch(QPointer<GlobalSearchPalette>(this), &service_, trimmed, generation));
        });
    }
    rebuildBody();
}

void GlobalSearchPalette::applyResults(long long generation, std::vector<FoundSearchHit> hits) {
    if (closed_ || generation != generation_) return;
    results_ = std::move(hits);
    searching_ = false;
    rebuildBody();
}

void GlobalSearchPalette::applyFrequentQueries(std::vector<std::string> queries) {
    if (closed_) return;
    frequent_ = std::move(queries);
    rebuildBody();
}

// The query and the hit are copied into the coroutine, because the reference may point into
// `results_` or into a row, and both can change while the query is being recorded.
void GlobalSearchPalette::openHit(const FoundSearchHit& hit) {
    if (closed_ || !findPaletteSection(hit.section, sections_, hostSections_)) return;
    static_cast<void>(recordThenOpen(QPointer<GlobalSearchPalette>(this), &service_, query_, hit));
}

// Draws one of three bodies: the frequent queries for a blank text, the "nothing found" line, or
// the hits. A single character, or a first search still running, matches none of them and leaves
// the list empty.
void GlobalSearchPalette::rebuildBody() {
    progress_->setVisible(searching_);
    clearLayoutWidgets(bodyLayout_);
    const AppColors& colors = currentAppColors();
    const std::string trimmed = trimText(query_);
    if (trimmed.empty() && !frequent_.empty()) {
        bodyLayout_->addWidget(styledLabel(QStringLiteral("Часто ищут"), colors.textMuted, body_, 11, 800));
        for (std::size_t i = 0; i < frequent_.size(); ++i) {
            const QString text = toQString(frequent_[i]);
            auto* row = new PaletteRow(
                [this, text] {
                    field_->setText(text);
                    field_->setCursorPosition(static_cast<int>(text.size()));
                    field_->setFocus();
                },
                body_);
            row->setObjectName(QStringLiteral("global-search-frequent-%1").arg(i));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(8, 6, 8, 6);
            line->addWidget(drawnIconLabel(appHistoryIcon(), colors.textMuted, 16, row));
            line->addWidget(styledLabel(text, colors.text, row), 1);
            bodyLayout_->addWidget(row);
        }
    } else if (codePointCount(trimmed) >= 2 && !searching_ && results_.empty()) {
        auto* none = styledLabel(QString::fromUtf8(kPaletteNothingFound), colors.textMuted, body_);
        none->setObjectName(QStringLiteral("global-search-nothing"));
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(60);
        bodyLayout_->addWidget(none);
    } else if (!trimmed.empty() && !results_.empty()) {
        for (std::size_t i = 0; i < results_.size(); ++i) {
            const FoundSearchHit& hit = results_[i];
            // A caption appears where the kind changes from the row before. The hits aren't sorted
            // here: client, client, part gives captions above rows 0 and 2, while client, part,
            // client would give three.
            if (i == 0 || hit.kind != results_[i - 1].kind) {
                auto* caption = styledLabel(toQString(paletteGroupCaption(hit.kind)), colors.textMuted, body_, 11, 800);
                caption->setContentsMargins(8, i == 0 ? 2 : 8, 8, 2);
                bodyLayout_->addWidget(caption);
            }
            // The row holds its own copy of the hit, so it doesn't depend on `results_` staying as
            // it is.
            auto* row = new PaletteRow([this, hit] { openHit(hit); }, body_);
            row->setObjectName(QStringLiteral("global-search-hit-%1").arg(i));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(8, 6, 8, 6);
            line->setSpacing(10);
            line->addWidget(drawnIconLabel(kindIcon(hit.kind), colors.primaryStrong, 18, row));
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            QLabel* title = hitLine(toQString(hit.title), colors.text, row, 0, 700);
            title->setObjectName(QStringLiteral("global-search-hit-title-%1").arg(i));
            texts->addWidget(title);
            if (!trimText(hit.subtitle).empty())
                texts->addWidget(hitLine(toQString(hit.subtitle), colors.textMuted, row, 12));
            line->addLayout(texts, 1);
            // The hint stands on the first row because `eventFilter` opens the first hit on Enter.
            if (i == 0) line->addWidget(styledLabel(QStringLiteral("Enter"), colors.textMuted, row, 11, 700));
            bodyLayout_->addWidget(row);
        }
    }
    bodyLayout_->addStretch(1);
    // The new rows show once the events queued now are handled.
    QTimer::singleShot(0, this, [this] { fitListToRows(); });
}

void GlobalSearchPalette::fitListToRows() {
    // The list is as high as its rows, within the palette's room: a scroll
    // area keeps the size its body had when it was set, so that the palette
    // would stay as high as its first, empty body.
    bodyLayout_->activate();
    const int chrome = layout()->sizeHint().height() - scroll_->sizeHint().height();
    // The rest of the card (field, lines, footer, margins) is taken off its maximum height. With
    // 90 px of that and a maximum of 768, a body of 1000 px is held to 678 and scrolls, while a
    // body of 200 gets its 200.
    scroll_->setMinimumHeight(std::max(0, std::min(body_->sizeHint().height(), maximumHeight() - chrome)));
    updateGeometry();
}

bool GlobalSearchPalette::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The key is taken even without hits, so that Enter in the field goes no further. Other
        // keys reach the field as usual.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!results_.empty()) openHit(results_.front());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Whether the trigger reacts is decided once, here; a change of `busy` or of the sections needs a
// new trigger.
SearchPaletteTrigger::SearchPaletteTrigger(std::vector<AppSection> sections, bool busy, std::function<void()> open,
                                           QWidget* parent)
    : QWidget(parent), enabled_(canOpenGlobalSearchPalette(busy, sections)), open_(std::move(open)) {
    setObjectName(QStringLiteral("header-command-palette"));
    setFixedHeight(44);
    setAttribute(Qt::WA_StyledBackground);
    setCursor(enabled_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const AppColors& colors = currentAppColors();
    setStyleSheet(
        QStringLiteral("#header-command-palette { background: rgba(255,255,255,20); border: 1px solid "
                       "rgba(255,255,255,40); border-radius: 12px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    const QColor light(0xE6, 0xEF, 0xF6);
    row->addWidget(drawnIconLabel(appSearchIcon(), light, 16, this));
    row->addWidget(styledLabel(QStringLiteral("Поиск по NURV…"), light, this), 1);
    row->addWidget(styledLabel(QStringLiteral("Ctrl + K"), colors.textMuted, this, 11, 700));
    if (!enabled_) {
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.58);
        setGraphicsEffect(fade);
    }
}

void SearchPaletteTrigger::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (enabled_ && rect().contains(event->position().toPoint()) && open_) open_();
}

bool openGlobalSearchPalette(QWidget* trigger, bool busy, const std::vector<AppSection>& hostSections, Clock& clock,
                             GlobalSearchPaletteService& service) {
    // Checks `busy` and the sections anew instead of asking the trigger, so callers other than its
    // click get the same answer. A hidden trigger offers no place to anchor the card.
    if (!trigger || !trigger->isVisible() || !canOpenGlobalSearchPalette(busy, hostSections)) return false;
    QWidget* window = trigger->window();
    const QRect at(trigger->mapTo(window, QPoint(0, 0)), trigger->size());
    // The placement is worked out in window coordinates and before the palette is built, since the
    // constructor takes the height limit from it.
    const PalettePlacement place = globalSearchPalettePlacement(at, window->size());
    auto* palette = new GlobalSearchPalette(clock, service, hostSections, place.maxHeight);
    showGlobalSearchPalette(trigger, palette, QPoint(place.left, place.top), place.width);
    return true;
}

}  // namespace nurv
