/*
 * Shows the built-in help topics in a fixed-size dialog whose body comes from a factory the caller
 * passes in. showKnowledgeBaseDialog goes through buildKnowledgeBaseDialog, which tidies the topic
 * id, to the constructor, which lays out the header and divider and calls rebuild for the first
 * body. The dialog owns one KnowledgeBaseState: a body changes it through the pointer in its
 * inputs and then calls the rebuild callback, which filters the topics again and swaps in a new
 * body. The state keeps only a pointer to the topic list, so the list has to outlive the dialog.
 */
#include "shell/screens/knowledge_base_dialog.h"

#include "core/base/text.h"
#include "shell/screens/dialog_buttons.h"
#include "shell/screens/outside_press_dismissal.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {
namespace {

QLabel* makeText(const QString& text, const QString& name, const QColor& color, int pixelSize, int weight) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; }")
                             .arg(color.name())
                             .arg(pixelSize)
                             .arg(weight));
    return label;
}

QWidget* makeHeader(QDialog* dialog) {
    const AppColors& c = currentAppColors();
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("knowledge_base_header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 16, 16);
    row->setSpacing(12);
    QLabel* book = drawnIconLabel(appIconNamed(QStringLiteral("menu_book")), c.primary, 26, nullptr,
                                  QStringLiteral("knowledge_base_icon"));
    book->setProperty("iconName", QStringLiteral("menu_book"));
    row->addWidget(book, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        makeText(QStringLiteral("База знаний NURV"), QStringLiteral("knowledge_base_title"), c.text, 20, 900));
    QLabel* line = makeText(QStringLiteral("Пошаговые инструкции по рабочим и административным функциям."),
                            QStringLiteral("knowledge_base_subtitle"), c.textSecondary, 13, 400);
    line->setWordWrap(true);
    titles->addWidget(line);
    row->addLayout(titles, 1);
    auto* offline = new QWidget;
    offline->setObjectName(QStringLiteral("knowledge_base_offline"));
    offline->setAttribute(Qt::WA_StyledBackground);
    offline->setStyleSheet(
        QStringLiteral("#knowledge_base_offline { background: %1; border-radius: 12px; }").arg(c.successTint.name()));
    auto* mark = new QHBoxLayout(offline);
    mark->setContentsMargins(10, 4, 10, 4);
    mark->setSpacing(6);
    QLabel* cloud = drawnIconLabel(appIconNamed(QStringLiteral("cloud_done")), c.success, 16, nullptr,
                                   QStringLiteral("knowledge_base_offline_icon"));
    cloud->setProperty("iconName", QStringLiteral("cloud_off"));
    mark->addWidget(cloud);
    mark->addWidget(
        makeText(QStringLiteral("Доступна офлайн"), QStringLiteral("knowledge_base_offline_text"), c.success, 12, 700));
    row->addWidget(offline, 0, Qt::AlignVCenter);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("knowledge_base_close"));
    close->setText(QStringLiteral("✕"));
    close->setProperty("iconName", QStringLiteral("close"));
    close->setToolTip(QStringLiteral("Закрыть"));
    close->setAutoRaise(true);
    close->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; font-size: 16px; padding: 4px; }")
                             .arg(c.textSecondary.name()));
    showGlyphAsDrawnIcon(close, c.textSecondary);
    // Closing goes through reject, the same way out as Escape in a QDialog, so the button needs no
    // path of its own.
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

}  // namespace

// selectedCategory is declared before start_ in the class and so is initialised first, while start
// is still whole; start_ then takes start over by move. Reordering these members in the class
// would change that order.
KnowledgeBaseState::KnowledgeBaseState(KnowledgeBaseStart start, const std::vector<KnowledgeTopic>& topics)
    : selectedCategory(start.category), start_(std::move(start)), topics_(&topics) {
    if (!start_.topicId) return;
    const auto found = std::find_if(topics.begin(), topics.end(),
                                    [this](const KnowledgeTopic& topic) { return topic.id == *start_.topicId; });
    // An unknown id is no error: the category from the start stays and no topic is selected, so
    // the topic list is what opens.
    if (found == topics.end()) return;
    // The topic is copied, and its own category replaces the given one: a start with the category
    // clients and the id of a repairs topic ends with repairs selected.
    selectedTopic = *found;
    selectedCategory = found->category;
}

std::vector<KnowledgeTopic> KnowledgeBaseState::filteredTopics() const {
    return filterKnowledgeTopics(searchText, selectedCategory, *topics_);
}

QSize knowledgeBaseBoxSize(const QWidget* over) {
    if (over == nullptr) return {kKnowledgeBaseWidth, kKnowledgeBaseHeight};
    // A window of 1000 by 700 gives a box of 968 by 668, and one of 1920 by 1080 is held at 1160
    // by 760. The lower bound of 0 is for windows under 32 points, where the subtraction goes
    // negative.
    const QSize room = over->window()->size() - QSize(2 * kKnowledgeBaseMargin, 2 * kKnowledgeBaseMargin);
    return {std::clamp(room.width(), 0, kKnowledgeBaseWidth), std::clamp(room.height(), 0, kKnowledgeBaseHeight)};
}

KnowledgeBaseDialog::KnowledgeBaseDialog(KnowledgeBaseViewFactory view, KnowledgeBaseStart start,
                                         const std::vector<KnowledgeTopic>& topics, QWidget* parent)
    : QDialog(parent), view_(std::move(view)), state_(std::move(start), topics) {
    const QString name = QStringLiteral("knowledge_base_dialog");
    const AppColors& c = currentAppColors();
    setObjectName(name);
    setWindowTitle(QStringLiteral("База знаний"));
    setStyleSheet(QStringLiteral("QDialog#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                      .arg(name, c.surface.name(), c.border.name()));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(makeHeader(this));
    auto* divider = new QFrame;
    divider->setObjectName(QStringLiteral("knowledge_base_divider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    divider->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; }").arg(c.border.name()));
    column_->addWidget(divider);
    // Taken once from the parent's window; a later resize of that window does not change the box.
    setFixedSize(knowledgeBaseBoxSize(parent));
    // Comes last because rebuild appends to column_, and the body has to land below the header and
    // the divider.
    rebuild();
}

void KnowledgeBaseDialog::rebuild() {
    if (body_ != nullptr) {
        // The old body may be running the change that asked for this.
        column_->removeWidget(body_);
        // deleteLater waits for the event loop, so without hiding it the old body could still be
        // seen next to the new one.
        body_->hide();
        body_->deleteLater();
    }
    // The inputs hold a pointer to state_ and a callback on this dialog, so a body may use them
    // only while the dialog lives. The topics are a snapshot: a new search text shows its matches
    // only after the callback has run.
    KnowledgeBaseBodyInputs inputs{&state_, state_.filteredTopics(), [this] { rebuild(); }};
    body_ = view_(inputs);
    body_->setObjectName(QStringLiteral("knowledge_base_view"));
    column_->addWidget(body_, 1);
}

std::unique_ptr<QDialog> buildKnowledgeBaseDialog(const KnowledgeBaseViewFactory& view, KnowledgeBaseStart start,
                                                  QWidget* parent, const std::vector<KnowledgeTopic>& topics) {
    // The state compares ids exactly, so blanks have to go first: " layout_editor " becomes
    // "layout_editor", while an id of blanks alone is reset and counts as no topic.
    if (start.topicId) {
        start.topicId = trimText(*start.topicId);
        if (start.topicId->empty()) start.topicId.reset();
    }
    return std::make_unique<KnowledgeBaseDialog>(view, std::move(start), topics, parent);
}

QCoro::Task<void> showKnowledgeBaseDialog(QPointer<QWidget> context, KnowledgeBaseViewFactory view,
                                          std::optional<std::string> topicId,
                                          std::optional<NurvKnowledgeCategory> category) {
    if (context.isNull()) co_return;
    // No topic list is passed, so the dialog works on visibleKnowledgeTopics, a static list that
    // lives long enough for the state's pointer to it.
    std::unique_ptr<QDialog> dialog =
        buildKnowledgeBaseDialog(view, KnowledgeBaseStart{std::move(topicId), category}, context->window());
    co_await showDismissibleDialog(dialog.release());
}

}  // namespace nurv
