/*
 * Builds the cards the tours show and the knowledge base card with its category buttons. The step
 * card has three contents, compact, medium and full, chosen by the height the placing layout
 * offers; the completion card and the tour list have one fixed content each. User actions leave
 * through callbacks or the tour controller, and the widgets keep no tour progress of their own.
 * Small helpers make the labels, buttons and rows without a parent, and the layout or scroll area
 * that takes them in becomes responsible for them.
 */
#include "shell/tours/tour_cards.h"

#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/startup/guided_tour_controller.h"
#include "shell/tours/tour_bubble_layout.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/controls/wrap_layout.h"
#include "ui/kit/guide_step_card.h"
#include "ui/theme/app_colors.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

namespace nurv {
namespace {

constexpr int kCardWidth = 360;
constexpr int kPickerWidth = 400;
constexpr int kCardPadding = 16;

QString q(const std::string& text) { return QString::fromStdString(text); }

// Returned without a parent; adding it to a widget's layout passes the ownership on. The colour
// goes into the style as #rrggbb, so its alpha is lost.
QLabel* makeLabel(const QString& text, const QString& name, const QColor& color, int pixelSize = 14,
                  bool bold = false) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; }")
                             .arg(color.name())
                             .arg(pixelSize)
                             .arg(bold ? 600 : 400));
    return label;
}

// At most two lines of the title; a longer one is cut at the second line.
QLabel* makeStepTitle(const QString& text) {
    QLabel* title = makeLabel(text, QStringLiteral("nurv-guide-step-title"), currentAppColors().text, 15, true);
    // Two text lines plus 4 px of slack: a line spacing of 18 gives 40. The wrapped label cannot
    // grow past that, so a long title does not push the other content down.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
    return title;
}

QPushButton* makeButton(const QString& text, const QString& name, std::function<void()> action, bool filled) {
    const AppColors& c = currentAppColors();
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        filled ? QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; "
                                "padding: 7px 14px; font-weight: 600; }")
                     .arg(c.primary.name(), c.onPrimary.name())
               : QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: 7px 10px; "
                                "font-weight: 600; } QPushButton:hover { background: %2; border-radius: 8px; }")
                     .arg(c.primary.name(), c.primaryTint.name()));
    // The button is also the context of the connection, so the action goes away with it. An empty
    // action is allowed, and the click then does nothing.
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action) action();
    });
    return button;
}

// The caption depends on the step: a manual one is simply continued, any other way of advancing
// makes the button a skip. Both run the same action.
QPushButton* makeAdvanceButton(const TourStepCardData& data) {
    const bool manual = data.step->advance == NurvGuideAdvance::manual;
    return makeButton(manual ? QStringLiteral("Дальше") : QStringLiteral("Пропустить шаг"),
                      QStringLiteral("nurv-guide-next"), data.next, true);
}

// The part of the step card that moves it: the pointer's movement while
// pressed is handed to the drag action.
class DragHandle : public QWidget {
public:
    explicit DragHandle(std::function<void(QPointF)> drag) : drag_(std::move(drag)) {
        setObjectName(QStringLiteral("nurv-guide-step-handle"));
        setCursor(Qt::SizeAllCursor);
    }

protected:
    // Each drag starts from the press, so the distance from an earlier drag's end is not counted.
    void mousePressEvent(QMouseEvent* event) override { last_ = event->globalPosition(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A move event carries the held buttons in `buttons()`; its `button()` is empty.
        if (!(event->buttons() & Qt::LeftButton)) return;
        // Global coordinates are needed because the handle moves along with the card. From (500,
        // 300) to (512, 297) the action gets (12, -3), and storing the new point keeps that step
        // from being counted twice.
        const QPointF now = event->globalPosition();
        if (drag_) drag_(now - last_);
        last_ = now;
    }

private:
    std::function<void(QPointF)> drag_;
    QPointF last_;
};

// A tappable row: a click or Enter/Space runs the action.
class TapRow : public QFrame {
public:
    explicit TapRow(std::function<void()> action) : action_(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
        // Lets the row take focus by Tab as well as by click, without which the keys below would
        // not reach it.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release has to be inside the row, so sliding off it before letting go cancels the
        // tap. The action may replace the whole card; the row outlives this call because the
        // overlay deletes cards later.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) action_();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Return is the main key and Enter the keypad's, so both are checked.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
            action_) {
            action_();
            return;
        }
        // Other keys go on to the base class, which leaves them for the parent widgets.
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> action_;
};

// Wraps content so that it scrolls up and down when the card is short. The scroll area takes
// ownership of `inner`.
QScrollArea* makeWords(QWidget* inner) {
    auto* words = new QScrollArea;
    words->setObjectName(QStringLiteral("nurv-guide-step-words"));
    // The content follows the width of the view, so its text wraps instead of running out
    // sideways, where there is no scroll bar.
    words->setWidgetResizable(true);
    words->setFrameShape(QFrame::NoFrame);
    words->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Covers the scroll area, its viewport and the content, so the card's own background shows
    // through.
    words->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    words->setWidget(inner);
    return words;
}

QWidget* makeStepText(const TourStepCardData& data) {
    QWidget* text = makeGuideStepText(q(data.step->text));
    // Replaces the name the shared text widget comes with, so the step's text can be told from
    // other uses of it.
    text->setObjectName(QStringLiteral("nurv-guide-step-text"));
    return text;
}

// At most one notice, in this order: blocked, disabled, missing.
QLabel* makeStepNotice(const TourStepCardData& data) {
    const AppColors& c = currentAppColors();
    if (data.blocked) return makeLabel(q(data.step->blockText), QStringLiteral("nurv-guide-step-blocked"), c.danger);
    if (data.disabled) {
        // The step's own hint is preferred; the general text stands in when there is none, as
        // after a tap on the target.
        return makeLabel(data.disabledHint ? q(*data.disabledHint) : QString::fromUtf8(kGreyTargetText),
                         QStringLiteral("nurv-guide-step-off"), c.warning);
    }
    if (data.missing)
        return makeLabel(QString::fromUtf8(kMissingTargetText), QStringLiteral("nurv-guide-step-missing"), c.danger);
    // No notice at all; the caller has to check before adding it.
    return nullptr;
}

// The smallest form: the title and the advance button in one row. It has no drag handle, step text
// or notice, so a card this low cannot be moved by the user.
QWidget* buildCompact(const TourStepCardData& data) {
    auto* root = new QWidget;
    auto* row = new QHBoxLayout(root);
    row->setContentsMargins(0, 0, 0, 0);
    // The title takes the spare width, and the button keeps its own.
    row->addWidget(makeStepTitle(q(data.step->title)), 1);
    row->addWidget(makeAdvanceButton(data), 0, Qt::AlignVCenter);
    return root;
}

// The middle form keeps the step text, the drag handle and the way back to the list, but leaves
// out the place in the tour, the notice and the button that turns the training off.
QWidget* buildMedium(const TourStepCardData& data) {
    auto* root = new QWidget;
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    auto* handle = new DragHandle(data.drag);
    auto* handleColumn = new QVBoxLayout(handle);
    handleColumn->setContentsMargins(0, 0, 0, 0);
    handleColumn->addWidget(makeStepTitle(q(data.step->title)));
    column->addWidget(handle);
    // The stretch gives the text what the title and the buttons leave, so in a low card the text
    // scrolls and the buttons stay in view.
    column->addWidget(makeWords(makeStepText(data)), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(
        makeButton(QStringLiteral("К списку"), QStringLiteral("nurv-guide-to-list"), data.toList, false));
    buttons->addWidget(makeAdvanceButton(data));
    column->addLayout(buttons);
    return root;
}

QWidget* buildFull(const TourStepCardData& data) {
    const AppColors& c = currentAppColors();
    auto* root = new QWidget;
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);

    auto* handle = new DragHandle(data.drag);
    auto* handleColumn = new QVBoxLayout(handle);
    handleColumn->setContentsMargins(0, 0, 0, 0);
    auto* placeRow = new QHBoxLayout;
    // The index counts from zero and the display from one: index 2 in a tour of 7 steps reads as
    // step 3 of 7.
    const QString place = q(data.tour->title) + QStringLiteral(" · шаг ") + QString::number(data.stepIndex + 1) +
                          QStringLiteral(" из ") + QString::number(data.tour->steps.size());
    placeRow->addWidget(makeLabel(place, QStringLiteral("nurv-guide-step-place"), c.textSecondary, 12), 1);
    QLabel* grip = drawnIconLabel(appDragIcon(), c.textMuted, 14, nullptr, QStringLiteral("nurv-guide-step-grip"));
    grip->setProperty("iconName", QStringLiteral("drag_indicator"));
    placeRow->addWidget(grip);
    handleColumn->addLayout(placeRow);
    handleColumn->addWidget(makeStepTitle(q(data.step->title)));
    column->addWidget(handle);

    auto* inner = new QWidget;
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    innerColumn->addWidget(makeStepText(data));
    // The notice is inside the scrolling part with the text, so a long one scrolls instead of
    // pushing the buttons out of the card.
    if (QLabel* notice = makeStepNotice(data)) innerColumn->addWidget(notice);
    // Takes the spare height, so that the text and the notice stay together at the top.
    innerColumn->addStretch(1);
    column->addWidget(makeWords(inner), 1);

    auto* buttons = new QWidget;
    auto* wrap = new WrapLayout(buttons, 4, true);
    wrap->addWidget(makeButton(q(data.turnOffLabel), QStringLiteral("nurv-guide-off"), data.turnOff, false));
    wrap->addWidget(makeButton(QStringLiteral("К списку"), QStringLiteral("nurv-guide-to-list"), data.toList, false));
    wrap->addWidget(makeAdvanceButton(data));
    column->addWidget(buttons);
    return root;
}

// The step card picks its content by the height the placing layout offers.
class TourStepCardFrame : public GuideStepCard, public BubbleCardSizing {
public:
    // The same content layout goes to the base card and is kept here, so `sizeWithin` can tell it
    // the offered height.
    TourStepCardFrame(GuideStepCardLayout* content, int width, int padding)
        : GuideStepCard(content, width, padding), content_(content), padding_(padding) {}

    // Called by the placing code, often several times for one placement and with different limits;
    // the content keeps the height offered last.
    QSizeF sizeWithin(double maxWidth, double maxHeight) override {
        // The content gets the offered height less the padding at the top and bottom: 300 leaves
        // 300 - 2 * 16 = 268, and anything under 32 leaves 0.
        content_->setAvailableHeight(std::max(0, static_cast<int>(maxHeight) - 2 * padding_));
        // The new height can change the content, so the layout is brought up to date before the
        // size hint is read.
        layout()->activate();
        const QSize hint = sizeHint().expandedTo(minimumSize());
        const int width = std::max(0, std::min({static_cast<int>(maxWidth), hint.width(), maximumWidth()}));
        const int natural = hasHeightForWidth() ? heightForWidth(width) : hint.height();
        // The height is cut to the offer even when the content wants more.
        return QSizeF(width, std::max(0, std::min(natural, static_cast<int>(maxHeight))));
    }

private:
    GuideStepCardLayout* content_;
    int padding_;
};

// The frame for cards with one fixed content. It does not answer for its own size, so the placing
// code goes by its size hint.
GuideStepCard* makeCardFrame(QWidget* content, int width, const QString& name, QWidget* parent) {
    auto* card = new GuideStepCard(content, width, kCardPadding, parent);
    card->setObjectName(name);
    return card;
}

}  // namespace

QWidget* makeTourStepCard(TourStepCardData data, QWidget* parent) {
    // The builder keeps its own copy of the data, since it can run again when another form is
    // chosen. The tour and the step in it are only pointers, so both have to stay alive as long as
    // the card can rebuild.
    auto* layout = new GuideStepCardLayout([data](StepCardLayout chosen, QWidget*) -> QWidget* {
        // Without a tour or a step there is nothing to build; the forms themselves read both
        // pointers unchecked.
        if (data.tour == nullptr || data.step == nullptr) return nullptr;
        QWidget* content = chosen == StepCardLayout::compact  ? buildCompact(data)
                           : chosen == StepCardLayout::medium ? buildMedium(data)
                                                              : buildFull(data);
        // All three forms carry the same name, so a search for the step's content does not depend
        // on the height.
        content->setObjectName(QStringLiteral("nurv-guide-step"));
        return content;
    });
    auto* card = new TourStepCardFrame(layout, kCardWidth, kCardPadding);
    // `setParent` leaves a widget hidden, so whoever receives the card has to show it, as the
    // bubble layout does.
    card->setParent(parent);
    card->setObjectName(QStringLiteral("nurv-guide-step-card"));
    return card;
}

QWidget* makeTourDoneCard(const GuidedTour& tour, const GuidedTour* nextTour,
                          std::function<void(const std::string&)> start, std::function<void()> toList,
                          std::function<void()> close, QWidget* parent) {
    const AppColors& c = currentAppColors();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(makeLabel(q(tour.title) + QStringLiteral(" · готово"), QStringLiteral("nurv-guide-done-title"),
                                c.text, 15, true));
    column->addWidget(makeGuideStepText(q(tour.completionText)));
    // The text is already a child of `content`, because adding it to an installed layout sets its
    // parent at once. The search relies on the name the shared text widget is made with; if that
    // name changes, this line has to follow.
    content->findChild<QWidget*>(QStringLiteral("guide-step-text"))
        ->setObjectName(QStringLiteral("nurv-guide-done-text"));
    auto* buttons = new QWidget;
    auto* wrap = new WrapLayout(buttons, 4, true);
    wrap->addWidget(
        makeButton(QStringLiteral("Закрыть"), QStringLiteral("nurv-guide-done-close"), std::move(close), false));
    wrap->addWidget(
        makeButton(QStringLiteral("К списку"), QStringLiteral("nurv-guide-done-list"), std::move(toList), false));
    // After the last unfinished tour there is no next one, and the card ends with the two buttons
    // above.
    if (nextTour != nullptr) {
        wrap->addWidget(makeButton(
            QStringLiteral("Дальше: ") + q(nextTour->title), QStringLiteral("nurv-guide-done-next"),
            [start = std::move(start), id = nextTour->id] {
                if (start) start(id);
            },
            true));
    }
    column->addWidget(buttons);
    return makeCardFrame(content, kCardWidth, QStringLiteral("nurv-guide-done"), parent);
}

QWidget* makeTourPickerCard(GuidedTourController& controller, QWidget* parent) {
    const AppColors& c = currentAppColors();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(makeLabel(q(controller.offerTitle()), QStringLiteral("nurv-guide-list-title"), c.text, 16, true));
    column->addWidget(
        makeLabel(q(controller.introText()), QStringLiteral("nurv-guide-list-intro"), c.textSecondary, 13));
    // The rows and buttons keep this pointer, so the controller has to outlive the card. The row
    // captures a copy of the tour's id, not the loop's reference.
    GuidedTourController* tours = &controller;
    for (const GuidedTour& tour : controller.tours()) {
        const bool done = controller.done().count(tour.id) > 0;
        auto* row = new TapRow([tours, id = tour.id] { tours->startTour(id); });
        row->setObjectName(QStringLiteral("nurv-guide-scenario-") + q(tour.id));
        // The rule is bound to the row's own name because a QLabel is a QFrame too: a plain QFrame
        // rule would also give the labels inside the hover background. The tour's id is part of
        // that selector, so an id with a dot or a space would not match.
        row->setStyleSheet(QStringLiteral("QFrame#%1 { border-radius: 10px; } QFrame#%1:hover { background: %2; }")
                               .arg(row->objectName(), c.primaryTint.name()));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(6, 6, 6, 6);
        QLabel* icon =
            makeLabel(QString(), QStringLiteral("nurv-guide-scenario-icon"), done ? c.success : c.primary, 13, true);
        icon->setProperty("iconName", done ? QStringLiteral("check_circle") : QStringLiteral("play_circle"));
        // A drawn check for a finished scenario, a drawn arrow for one to start.
        icon->setPixmap(
            tintedIcon(done ? appDoneIcon() : appArrowRightIcon(), done ? c.success : c.primary, 14).pixmap(14, 14));
        icon->setAlignment(Qt::AlignCenter);
        // Half of the 26 px side is the 13 px radius of the border below, which makes the frame a
        // circle.
        icon->setFixedSize(26, 26);
        icon->setWordWrap(false);
        // The new rule is added to the label's existing style; setting it alone would drop the
        // colour and font from `makeLabel`.
        icon->setStyleSheet(icon->styleSheet() + QStringLiteral("QLabel { border: 2px solid %1; border-radius: 13px; }")
                                                     .arg((done ? c.success : c.primary).name()));
        line->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(makeLabel(q(tour.title), QStringLiteral("nurv-guide-scenario-title"), c.text, 14, true));
        texts->addWidget(
            makeLabel(q(tour.subtitle), QStringLiteral("nurv-guide-scenario-subtitle"), c.textSecondary, 12));
        line->addLayout(texts, 1);
        column->addWidget(row);
    }
    // The two buttons differ in effect: the first turns the training off, the second just closes
    // the list.
    auto* buttons = new QWidget;
    auto* wrap = new WrapLayout(buttons, 4, true);
    wrap->addWidget(makeButton(
        q(controller.turnOffLabel()), QStringLiteral("nurv-guide-list-off"), [tours] { tours->turnOffTraining(); },
        false));
    wrap->addWidget(makeButton(
        QStringLiteral("Не сейчас"), QStringLiteral("nurv-guide-list-later"), [tours] { tours->closePicker(); },
        false));
    column->addWidget(buttons);
    return makeCardFrame(content, kPickerWidth, QStringLiteral("nurv-guide-list"), parent);
}

const std::vector<KnowledgeCategoryChip>& knowledgeCategoryChips() {
    // Built once, at the first call, and kept to the program's end, so the returned reference
    // stays valid. The order here is the order of the buttons on the knowledge base card, and the
    // second column becomes part of their object names.
    static const std::vector<KnowledgeCategoryChip> chips = {
        {NurvKnowledgeCategory::gettingStarted, "gettingStarted", "Начало работы", "rocket_launch"},
        {NurvKnowledgeCategory::clients, "clients", "Клиенты", "people"},
        {NurvKnowledgeCategory::rental, "rental", "Прокат и брони", "pedal_bike"},
        {NurvKnowledgeCategory::repairs, "repairs", "Ремонты", "handyman"},
        {NurvKnowledgeCategory::stockAndCatalogs, "stockAndCatalogs", "Склад, услуги и списки", "inventory"},
        {NurvKnowledgeCategory::salesAndCash, "salesAndCash", "Магазин и касса", "point_of_sale"},
        {NurvKnowledgeCategory::team, "team", "Сотрудники и точки", "badge"},
        {NurvKnowledgeCategory::reports, "reports", "Отчёты и аналитика", "insights"},
        {NurvKnowledgeCategory::administration, "administration", "Администрирование", "admin_panel_settings"},
        {NurvKnowledgeCategory::settingsAndSync, "settingsAndSync", "Настройки и работа без связи", "sync"},
    };
    return chips;
}

// `open` is copied into every button: without a value it asks for the whole knowledge base, with
// one for that category. An empty `open` leaves the buttons without effect.
KnowledgeOverviewCard::KnowledgeOverviewCard(int articleCount,
                                             std::function<void(std::optional<NurvKnowledgeCategory>)> open,
                                             QWidget* parent)
    : QFrame(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("knowledge_overview"));
    setStyleSheet(
        QStringLiteral("QFrame#knowledge_overview { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(c.surface.name(), c.border.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(14);

    header_ = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* texts = new QVBoxLayout;
    texts->addWidget(
        makeLabel(QStringLiteral("База знаний NURV"), QStringLiteral("knowledge_overview_title"), c.text, 17, true));
    texts->addWidget(
        makeLabel(QString::fromStdString(russianCount(static_cast<long long>(articleCount), "пошаговая инструкция",
                                                      "пошаговые инструкции", "пошаговых инструкций")) +
                      QStringLiteral(" по всем основным функциям. Работает без интернета."),
                  QStringLiteral("knowledge_overview_count"), c.textSecondary, 13));
    header_->addLayout(texts, 1);
    openButton_ = makeButton(
        QStringLiteral("Открыть базу знаний"), QStringLiteral("open_program_knowledge_base"),
        [open] {
            if (open) open(std::nullopt);
        },
        true);
    openButton_->setProperty("iconName", QStringLiteral("menu_book"));
    header_->addWidget(openButton_);
    column->addLayout(header_);

    auto* chips = new QWidget;
    auto* wrap = new WrapLayout(chips, 8, false);
    for (const KnowledgeCategoryChip& chip : knowledgeCategoryChips()) {
        QPushButton* button = makeButton(
            QString::fromUtf8(chip.label), QStringLiteral("knowledge_overview_") + QString::fromUtf8(chip.name),
            [open, category = chip.category] {
                if (open) open(category);
            },
            false);
        button->setProperty("iconName", QString::fromUtf8(chip.icon));
        // Replaces the style `makeButton` has set, so of its work the name, the cursor and the
        // click action remain.
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                                             "border-radius: 8px; padding: 6px 12px; }")
                                  .arg(c.surfaceSubtle.name(), c.text.name(), c.border.name()));
        wrap->addWidget(button);
    }
    column->addWidget(chips);
    // Comes last because it works on the header and the open button, which have to exist by now.
    // Later widths arrive through the resize event.
    arrangeHeader(width());
}

void KnowledgeOverviewCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    arrangeHeader(event->size().width());
}

// Puts the open button beside the texts when the card is at least `kRowWidth` wide, and below them
// otherwise.
void KnowledgeOverviewCard::arrangeHeader(int width) {
    const bool inRow = width >= kRowWidth;
    // Most resizes do not cross the limit and end here, without disturbing the layout. The real
    // direction is compared along with the flag, because the header is created as a row: a flag
    // that already says column must not stop the first turn on a narrow card.
    if (inRow == headerInRow_ && header_->direction() == (inRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom)) {
        return;
    }
    headerInRow_ = inRow;
    header_->setDirection(inRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Below the texts the button may grow to the card's full width; beside them it keeps its
    // preferred one.
    openButton_->setSizePolicy(inRow ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Fixed);
    // In the column the alignment is cleared, because a box layout fills the cell only with an
    // item that has none.
    header_->setAlignment(openButton_, inRow ? Qt::AlignVCenter : Qt::Alignment());
}

}  // namespace nurv
