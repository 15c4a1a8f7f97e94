#pragma once
// A catalogue page of the control centre: the catalogue editor when the
// server (or this computer's stored copy) has the catalogue, else the page's
// fallback. The catalogue is read once when the page is made.

#include "navigation/catalog/catalog_editor_list.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace nurv {

struct BusinessCataloguePageOptions {
    // The editor's options; no saved and no close callback, so a publish
    // refreshes the editor in place and reaches the workspace.
    CatalogEditorOptions editor;
    // Built when the catalogue is not available; none: an empty page.
    std::function<QWidget*()> fallback;
};

class BusinessCataloguePage : public QWidget {
    Q_OBJECT
public:
    explicit BusinessCataloguePage(BusinessCataloguePageOptions options, QWidget* parent = nullptr);

    // The editor once the catalogue was found; none before or without it.
    CatalogEditorList* editor() const { return editor_; }
    bool loading() const { return loading_; }

private:
    QCoro::Task<void> start();

    BusinessCataloguePageOptions options_;
    QVBoxLayout* column_ = nullptr;
    QWidget* shown_ = nullptr;
    CatalogEditorList* editor_ = nullptr;
    bool loading_ = true;
};

// The fallback of a catalogue without server support: a centred text.
std::function<QWidget*()> catalogueFallbackText(std::string text);

}  // namespace nurv
