#pragma once
// The inline search field of the next workspace top bar: 200 ms after the
// last change of a text of 2 or more characters it asks the shell's search
// and lists the results under the field, with a keyboard highlight; choosing
// a result other than the placeholder clears the field and opens it.

#include "core/base/clock.h"
#include "navigation/next_frame/main_window_top_bar.h"
#include "ui/theme/app_palette.h"

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QToolButton;
class QVBoxLayout;
class QScrollArea;

namespace nurv {

inline constexpr Duration kShellSearchDelay = std::chrono::milliseconds(200);
inline constexpr int kShellSearchResultsMaxHeight = 420;

// "nurv3-search-none", else "nurv3-search-" + kind + "-" + id.
QString shellSearchResultKey(const ShellSearchResult& result);
// The kind's drawn icon (a bicycle, a person, a bike, a box, tools, tools
// for the wrench, the magnifier).
QIcon shellSearchKindIcon(Nurv3SearchKind kind);

class ShellSearchResultRow : public QWidget {
    Q_OBJECT
public:
    // Drawn in the palette of the field that lists it (the row is built
    // before it sits under the field's window).
    ShellSearchResultRow(ShellSearchResult result, bool highlighted, const AppPalette& palette,
                         std::function<void(const ShellSearchResult&)> open, QWidget* parent = nullptr);
    const ShellSearchResult& result() const { return result_; }
    bool highlighted() const { return highlight_.isValid(); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The highlighted row's rounded primaryTint fill.
    void paintEvent(QPaintEvent* event) override;

private:
    ShellSearchResult result_;
    std::function<void(const ShellSearchResult&)> open_;
    QColor highlight_;  // invalid when not highlighted
};

class TopBarSearchField : public QWidget {
    Q_OBJECT
public:
    TopBarSearchField(Clock& clock, ShellSearchCall search, std::function<void(const ShellSearchResult&)> openResult,
                      QWidget* parent = nullptr);
    ~TopBarSearchField() override;
    // The callbacks of the frame's next rebuild; the typed text stays.
    void setCallbacks(ShellSearchCall search, std::function<void(const ShellSearchResult&)> openResult);
    // Takes the colours of the palette over it again (after a theme switch).
    void applyPalette();

    QLineEdit* lineEdit() const { return edit_; }
    QWidget* resultsPanel() const { return panel_; }
    const std::vector<ShellSearchResult>& results() const { return results_; }
    int highlighted() const { return highlighted_; }

    // Stores the answer of search number `generation` for `text`, unless the
    // text changed or a later search started.
    void applyResults(long long generation, const std::string& text, std::vector<ShellSearchResult> results);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged();
    // Asks the search for the field's text once the pause has passed.
    void topBarSearchSuggestions();
    // A placeholder (kind none) is ignored; else the text goes and the
    // result opens.
    void topBarSearchSelected(const ShellSearchResult& result);
    void showResults();
    void hideResults();

    Clock& clock_;
    ShellSearchCall search_;
    std::function<void(const ShellSearchResult&)> openResult_;
    QLineEdit* edit_;
    QToolButton* clear_;
    QPointer<QWidget> panel_;
    QVBoxLayout* rows_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    std::vector<ShellSearchResult> results_;
    int highlighted_ = 0;
    long long generation_ = 0;
    ScheduledCall pending_;
};

}  // namespace nurv
