#pragma once
// The super-administrator's control centre: a strip of its pages above the
// chosen page. A page is built when it is first chosen and kept while the
// screen lives, so its state survives switching back and forth.

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QHBoxLayout;
class QPushButton;
class QStackedWidget;

namespace nurv {

struct ControlCentrePage {
    std::string key;  // "rental", "catalogs", "loyalty", ...
    QString title;
    std::function<QWidget*()> build;
};

class ControlCentreScreen : public QWidget {
    Q_OBJECT
public:
    // The first page is chosen at start.
    explicit ControlCentreScreen(std::vector<ControlCentrePage> pages, QWidget* parent = nullptr);

    std::string selectedKey() const { return selected_; }
    void select(const std::string& key);

private:
    void restyleStrip();

    std::vector<ControlCentrePage> pages_;
    std::vector<QWidget*> built_;
    std::vector<QPushButton*> entries_;
    std::string selected_;
    QStackedWidget* stack_ = nullptr;
};

}  // namespace nurv
