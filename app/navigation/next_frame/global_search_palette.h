#pragma once
// The global search palette over the window title bar: a search box that
// waits 180 ms after the last change of a text of 2 or more characters, asks
// the shell's local search, shows the hits grouped by kind (or the frequent
// earlier queries for an empty box) and opens a hit in its section. The
// search, the query statistics and the opening belong to the shell and come
// in through `GlobalSearchPaletteService`.

#include "core/base/clock.h"
#include "core/enums/enums_navigation.h"
#include "navigation/next_frame/main_window_top_bar.h"

#include <QCoroTask>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace nurv {

inline constexpr Duration kPaletteSearchDelay = std::chrono::milliseconds(180);
inline constexpr const char* kPaletteNothingFound = "Ничего не найдено";

class GlobalSearchPaletteService {
public:
    virtual ~GlobalSearchPaletteService() = default;
    // The five local searches, concatenated.
    virtual QCoro::Task<std::vector<FoundSearchHit>> searchLocalCaches(std::string text) = 0;
    // The user's most frequent earlier queries, at most 5.
    virtual QCoro::Task<std::vector<std::string>> frequentSearchTerms() = 0;
    virtual QCoro::Task<void> recordSearchFrequency(std::string query) = 0;
    // Opens the record of the hit on the next turn of the event loop.
    virtual void openFoundRecord(FoundSearchHit hit) = 0;
};

struct PalettePlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int maxHeight = 0;
};
// The card's place for a trigger in a window of `window` size.
PalettePlacement globalSearchPalettePlacement(QRect trigger, QSize window);

// The section that shows a hit: the first palette section with its key; for
// "workshop" without one, `repair` when the host's sections hold it (the
// palette's own list never does).
std::optional<AppSection> findPaletteSection(const std::string& sectionKey, const std::vector<AppSection>& palette,
                                             const std::vector<AppSection>& host);

// The group caption of a kind key ("Клиенты", "Инвентарь", …, "Результаты").
std::string paletteGroupCaption(const std::string& kind);

class GlobalSearchPalette : public QWidget {
    Q_OBJECT
public:
    // `hostSections` are the sections handed to the trigger; the palette
    // offers them as `globalSearchPaletteSections` says.
    GlobalSearchPalette(Clock& clock, GlobalSearchPaletteService& service, std::vector<AppSection> hostSections,
                        int maxHeight, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    bool searching() const { return searching_; }
    const std::vector<FoundSearchHit>& results() const { return results_; }
    const std::vector<std::string>& frequentQueries() const { return frequent_; }
    bool closed() const { return closed_; }
    // Closes the route it sits in (or hides itself without one).
    void closePalette();

    // The steps of the search and the opening, numbered by generation.
    void applyResults(long long generation, std::vector<FoundSearchHit> hits);
    void applyFrequentQueries(std::vector<std::string> queries);
    void openHit(const FoundSearchHit& hit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void textChanged();
    void startSearch();
    void rebuildBody();
    void fitListToRows();

    Clock& clock_;
    GlobalSearchPaletteService& service_;
    std::vector<AppSection> hostSections_;
    std::vector<AppSection> sections_;
    QLineEdit* field_;
    QProgressBar* progress_;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    std::string query_;
    bool searching_ = false;
    long long generation_ = 0;
    std::vector<std::string> frequent_;
    std::vector<FoundSearchHit> results_;
    ScheduledCall pending_;
    bool closed_ = false;
    bool focused_ = false;
};

// The title bar's search field that opens the palette ("header-command-
// palette"): a magnifier, "Поиск по NURV…" and "Ctrl + K"; at 58 % opacity
// and without reaction while busy or without sections.
class SearchPaletteTrigger : public QWidget {
    Q_OBJECT
public:
    SearchPaletteTrigger(std::vector<AppSection> sections, bool busy, std::function<void()> open,
                         QWidget* parent = nullptr);
    bool enabledForPalette() const { return enabled_; }
    double shownOpacity() const { return enabled_ ? 1.0 : 0.58; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool enabled_;
    std::function<void()> open_;
};

// Shows the palette anchored at the trigger when it is enabled (not busy,
// some section offered); says whether it opened.
bool openGlobalSearchPalette(QWidget* trigger, bool busy, const std::vector<AppSection>& hostSections, Clock& clock,
                             GlobalSearchPaletteService& service);

}  // namespace nurv
