#pragma once
// The field with which a form chooses one client of the local client list:
// typing opens at once a panel of at most 12 matching clients by name; the
// line under the field shows the held client's bonuses and debt. The field
// never changes the form's selection itself: it reports a choice or a
// clearing, and shows the client the form passes back.

#include "cache/records/client_record.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace nurv {

class ScreenState;
class StateFocusNode;
class StateTextController;

// Given a trimmed query, whether a client matches it: the list search's
// matcher over the client's search fields. The owner prepares each client's
// text once per list and the query once per keystroke; every keystroke then
// only scores.
using ClientQueryMatcher = std::function<std::function<bool(const ClientRecord&)>(std::string_view query)>;

inline constexpr std::size_t kClientPickerResultLimit = 12;
inline constexpr int kClientPickerPanelMaxHeight = 320;
inline constexpr int kClientPickerUnboundedWidth = 420;

// The trimmed, lower-cased texts compared by their UTF-16 code units.
int compareTextIgnoringCase(std::string_view a, std::string_view b);
// The form compareTextIgnoringCase compares, made once per text where one
// text takes part in many comparisons (a sort); such forms compare by
// compareComparableTexts exactly as their texts do.
QString comparableTextIgnoringCase(std::string_view text);
int compareComparableTexts(const QString& a, const QString& b);
// The clients' comparable display names, in list order: made once per list
// so that a keystroke only compares.
struct ClientPickerSortKeys {
    std::vector<QString> names;
};
ClientPickerSortKeys clientPickerSortKeys(const std::vector<ClientRecord>& clients);
// The matching clients of the trimmed query sorted by display name (list
// order among equal names), the first 12; nothing for a blank query. `keys`,
// when made from this list, spares making the names again.
std::vector<ClientRecord> clientPickerResults(std::string_view query, const std::vector<ClientRecord>& clients,
                                              const ClientQueryMatcher& matcher,
                                              const ClientPickerSortKeys* keys = nullptr);
// A result row's second line: the phone as stored unless blank, else the
// normalised one, then " · бонусы ", bonuses, " · долг ", debt.
QString clientPickerRowDetail(const ClientRecord& client);
// "Бонусы … · долг …", or the local-base hint with no client.
QString clientPickerHelperText(const std::optional<ClientRecord>& selected);

struct ClientPickerInputs {
    QString fieldKey;  // the inner text input's key; empty: none
    std::shared_ptr<const std::vector<ClientRecord>> clients;
    std::optional<ClientRecord> selected;
    bool enabled = true;
    std::function<void(std::optional<ClientRecord>)> onChanged;
    ClientQueryMatcher matcher;
};

class ClientPickerField : public QWidget {
    Q_OBJECT
public:
    explicit ClientPickerField(ClientPickerInputs inputs, QWidget* parent = nullptr);
    ~ClientPickerField() override;

    // The owner's rebuild with new inputs.
    void setInputs(ClientPickerInputs inputs);

    QLineEdit* textInput() const { return input_; }
    QToolButton* clearButton() const { return clear_; }
    QLabel* helperLine() const { return helper_; }
    // The open panel's clients, none when closed.
    const std::vector<ClientRecord>& shownResults() const { return results_; }
    bool panelOpen() const;
    QWidget* panel() const;
    int highlighted() const;

    // Empties the text, reports none, takes the focus when enabled.
    void clearClientPicker();
    // The whole text replaced, the cursor at its end.
    void setClientPickerText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void edited(const QString& text);
    void refresh();
    void choose(int row);
    void placePanel();
    void closePanel();

    ClientPickerInputs inputs_;
    std::unique_ptr<ScreenState> state_;
    std::unique_ptr<StateTextController> controller_;
    std::unique_ptr<StateFocusNode> focus_;
    QLineEdit* input_ = nullptr;
    QToolButton* clear_ = nullptr;
    QLabel* helper_ = nullptr;
    QWidget* panel_ = nullptr;
    QListWidget* list_ = nullptr;
    std::vector<ClientRecord> results_;
    // The sort keys of the list they were made from.
    std::shared_ptr<const std::vector<ClientRecord>> keyedClients_;
    ClientPickerSortKeys sortKeys_;
};

}  // namespace nurv
