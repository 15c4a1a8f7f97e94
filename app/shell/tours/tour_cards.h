#pragma once
// The floating cards of the guided tours (the tour list, the current step
// and the completion card) and the knowledge overview card of the settings
// screen. The cards keep no state: they are rebuilt on every change.

#include "core/startup/guided_tour.h"

#include <QFrame>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QBoxLayout;
class QPushButton;

namespace nurv {

class GuidedTourController;

struct TourStepCardData {
    const GuidedTour* tour = nullptr;
    int stepIndex = 0;
    const GuidedTourStep* step = nullptr;
    bool missing = false;
    bool blocked = false;
    bool disabled = false;
    std::optional<std::string> disabledHint;
    std::function<void(QPointF)> drag;
    std::function<void()> next;
    std::function<void()> toList;
    std::function<void()> turnOff;
    std::string turnOffLabel;
};

inline constexpr const char* kGreyTargetText =
    "Эта кнопка сейчас серая: программа ещё занята прошлым действием или в окне заполнено не всё. Подождите пару "
    "секунд и проверьте поля. Если это пункт меню — закройте меню и откройте его снова.";
inline constexpr const char* kMissingTargetText =
    "Не вижу этого на экране. Если шаг уже сделан или не нужен — нажмите «Пропустить шаг».";

// The card of the current step; its content follows the height it is given
// (compact, medium or full).
QWidget* makeTourStepCard(TourStepCardData data, QWidget* parent = nullptr);

// The completion card; `nextTour` may be none.
QWidget* makeTourDoneCard(const GuidedTour& tour, const GuidedTour* nextTour,
                          std::function<void(const std::string&)> start, std::function<void()> toList,
                          std::function<void()> close, QWidget* parent = nullptr);

// The tour list of the controller.
QWidget* makeTourPickerCard(GuidedTourController& controller, QWidget* parent = nullptr);

struct KnowledgeCategoryChip {
    NurvKnowledgeCategory category;
    const char* name;
    const char* label;
    const char* icon;
};
// The ten categories in index order with their chip names, labels and icons.
const std::vector<KnowledgeCategoryChip>& knowledgeCategoryChips();

// The entry into the built-in knowledge base: the article count, the open
// button and one chip per category. `open` receives the chosen category, or
// none for the whole base.
class KnowledgeOverviewCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kRowWidth = 620;

    KnowledgeOverviewCard(int articleCount, std::function<void(std::optional<NurvKnowledgeCategory>)> open,
                          QWidget* parent = nullptr);
    bool headerInRow() const { return headerInRow_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrangeHeader(int width);

    QBoxLayout* header_ = nullptr;
    QPushButton* openButton_ = nullptr;
    bool headerInRow_ = true;
};

}  // namespace nurv
