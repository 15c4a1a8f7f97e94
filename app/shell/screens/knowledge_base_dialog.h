#pragma once
// The built-in knowledge base in a dialog that a press outside closes,
// opened at a topic (such as "layout_editor"), at a category or at its start.
// The knowledge base view itself belongs to the settings screens; the shell
// gets it from a factory.

#include "core/enums/enums_navigation.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

struct KnowledgeBaseStart {
    std::optional<std::string> topicId;  // trimmed; a blank one counts as none
    std::optional<NurvKnowledgeCategory> category;
};

using KnowledgeBaseViewFactory = std::function<QWidget*(const KnowledgeBaseStart& start)>;

// The dialog around the view the factory makes for the start; 24 px from
// the window's edges, at most 1180 by 760.
std::unique_ptr<QDialog> buildKnowledgeBaseDialog(const KnowledgeBaseViewFactory& view, KnowledgeBaseStart start,
                                                  QWidget* parent);

// Completes when the dialog closes; at once when the context is gone.
QCoro::Task<void> showKnowledgeBaseDialog(QPointer<QWidget> context, KnowledgeBaseViewFactory view,
                                          std::optional<std::string> topicId = std::nullopt,
                                          std::optional<NurvKnowledgeCategory> category = std::nullopt);

}  // namespace nurv
