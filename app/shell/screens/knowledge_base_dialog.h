#pragma once
// The built-in knowledge base in a dialog that a press outside closes,
// opened at a topic (such as "layout_editor"), at a category or at its start.
// The dialog holds the state (search text, category, topic) and its frame:
// the header, a divider and the body, which the settings screens make from
// the state and the topics that match it; every change of the state the
// body makes rebuilds the body with the matching topics.

#include "core/enums/enums_navigation.h"
#include "shell/screens/knowledge_topics.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace nurv {

struct KnowledgeBaseStart {
    std::optional<std::string> topicId;  // trimmed; a blank one counts as none
    std::optional<NurvKnowledgeCategory> category;
};

// The dialog's state, created when the dialog opens.
class KnowledgeBaseState {
public:
    // The initial selection: the start's category; a topic of `topics` whose
    // id equals the start's exactly is selected together with its category.
    KnowledgeBaseState(KnowledgeBaseStart start, const std::vector<KnowledgeTopic>& topics);

    const KnowledgeBaseStart& start() const { return start_; }
    const std::vector<KnowledgeTopic>& topics() const { return *topics_; }
    // The topics of the current search text and category.
    std::vector<KnowledgeTopic> filteredTopics() const;

    std::string searchText;
    std::optional<NurvKnowledgeCategory> selectedCategory;  // none: every category
    std::optional<KnowledgeTopic> selectedTopic;            // none: the topic list

private:
    KnowledgeBaseStart start_;
    const std::vector<KnowledgeTopic>* topics_;
};

// What the body is made from; `rebuild` is called after each change of the
// state the body makes.
struct KnowledgeBaseBodyInputs {
    KnowledgeBaseState* state = nullptr;
    std::vector<KnowledgeTopic> filteredTopics;
    std::function<void()> rebuild;
};
using KnowledgeBaseViewFactory = std::function<QWidget*(const KnowledgeBaseBodyInputs& inputs)>;

inline constexpr int kKnowledgeBaseMargin = 16;
inline constexpr int kKnowledgeBaseWidth = 1160;
inline constexpr int kKnowledgeBaseHeight = 760;
// 1160 by 760, reduced to the window less the 16-point margins.
QSize knowledgeBaseBoxSize(const QWidget* over);

class KnowledgeBaseDialog : public QDialog {
    Q_OBJECT
public:
    KnowledgeBaseDialog(KnowledgeBaseViewFactory view, KnowledgeBaseStart start,
                        const std::vector<KnowledgeTopic>& topics, QWidget* parent);

    KnowledgeBaseState& state() { return state_; }
    // Makes the body again from the current state.
    void rebuild();

private:
    KnowledgeBaseViewFactory view_;
    KnowledgeBaseState state_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};

std::unique_ptr<QDialog> buildKnowledgeBaseDialog(const KnowledgeBaseViewFactory& view, KnowledgeBaseStart start,
                                                  QWidget* parent,
                                                  const std::vector<KnowledgeTopic>& topics = visibleKnowledgeTopics());

// Completes when the dialog closes; at once when the context is gone.
QCoro::Task<void> showKnowledgeBaseDialog(QPointer<QWidget> context, KnowledgeBaseViewFactory view,
                                          std::optional<std::string> topicId = std::nullopt,
                                          std::optional<NurvKnowledgeCategory> category = std::nullopt);

}  // namespace nurv
