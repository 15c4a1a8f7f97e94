#pragma once
// The two-pane list of the organisation's catalogues in the control centre:
// entries grouped on the left, the chosen entry's page on the right. Choosing
// another entry builds its page anew, the focus held on the workspace
// meanwhile and given to the new chosen tile, so the scrolled area around
// keeps its place and the list stays under the pointer.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QHBoxLayout;
class QPushButton;

namespace nurv {

struct SettingsSectionItem {
    std::string key;  // the catalogue kind for catalogue entries
    std::string group;
    std::string title;
    QString icon;
    std::function<QWidget*()> page;
    // False for an entry that still opens an older settings page.
    bool inSharedEditor = true;
};

class CatalogsWorkspace : public QWidget {
    Q_OBJECT
public:
    CatalogsWorkspace(std::vector<SettingsSectionItem> items, QString emptyText, QWidget* parent = nullptr);

    // The chosen entry: the one of the held key, else the first; empty
    // without items.
    std::string chosenKey() const;
    const std::vector<SettingsSectionItem>& items() const { return items_; }
    void choose(const std::string& key);

private:
    void rebuild();

    std::vector<SettingsSectionItem> items_;
    QString emptyText_;
    std::string chosen_;
    QHBoxLayout* row_ = nullptr;
    QPointer<QPushButton> chosenTile_;
};

}  // namespace nurv
