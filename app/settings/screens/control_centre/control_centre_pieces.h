#pragma once
// The pieces every control centre page is built from: the rounded card with
// its title, subtitle and header action; the status tile; the tinted
// notice; the centre's header with «Обновить всё»; and the strip of page
// chips. Tones colour them: good green, warning amber, danger red, neutral
// the accent.

#include "settings/control_centre/control_centre_overview_rules.h"
#include "settings/screens/control_centre/control_centre_sections.h"

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>
#include <set>

class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace nurv {

// The glyph standing for an icon name of the control centre.
QString controlCentreGlyph(const std::string& icon);
// The drawn icon of the same name, shown alone, in one colour.
QLabel* controlCentreIconLabel(const std::string& icon, const QColor& color, int size);
QColor controlCentreToneColor(ControlCentreTone tone);
QColor controlCentreToneTint(ControlCentreTone tone);
// Empties a layout whose widgets are rebuilt; the old ones are hidden and
// lose their names at once (nothing finds them) and are deleted later, as
// one of them may be the button whose press rebuilds.
void clearControlCentreLayout(QLayout* layout);
// The thin (2 px) busy bar of the pages.
QProgressBar* controlCentreThinProgress(const QString& objectName);

class ControlCentreCard : public QFrame {
    Q_OBJECT
public:
    // The card owns content and action; with `fill` the content takes the
    // card's remaining height.
    ControlCentreCard(const QString& title, const QString& subtitle, QWidget* content = nullptr,
                      QWidget* headerAction = nullptr, bool fill = false, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    void setSubtitle(const QString& subtitle);
    // A drawn icon before the title, in the title's colour.
    void setLeadingIcon(const QIcon& icon);

private:
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
};

class ControlCentreStatusTile : public QFrame {
    Q_OBJECT
public:
    explicit ControlCentreStatusTile(const StatusTileContent& content, QWidget* parent = nullptr);
    QString valueText() const;
    ControlCentreTone tone() const { return tone_; }

private:
    QLabel* value_ = nullptr;
    ControlCentreTone tone_;
};

class ControlCentreNotice : public QFrame {
    Q_OBJECT
public:
    ControlCentreNotice(const std::string& icon, const QString& text, ControlCentreTone tone,
                        QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* text_ = nullptr;
};

// "Центр управления" with «Обновить всё» running `refresh`.
class ControlCentreHeader : public ControlCentreCard {
    Q_OBJECT
public:
    explicit ControlCentreHeader(std::function<void()> refresh, QWidget* parent = nullptr);
};

// One chip per navigation entry whose section is among `shown`, keyed
// "superadmin-nav-" + the section's value name; the current one checked.
class ControlCentreNavigation : public QFrame {
    Q_OBJECT
public:
    ControlCentreNavigation(ControlCentreSection current, const std::set<ControlCentreSection>& shown,
                            std::function<void(ControlCentreSection)> select,
                            const ControlCentreSectionEntries& entries, QWidget* parent = nullptr);
    void setCurrent(ControlCentreSection current);

private:
    ControlCentreSection current_ = ControlCentreSection::overview;
    std::vector<std::pair<ControlCentreSection, QPushButton*>> chips_;
};

}  // namespace nurv
