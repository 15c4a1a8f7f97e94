/*
 * Loads a catalogue document into the screen state and derives from it what editing needs. The
 * load marks the page as loading, awaits the loader and ends with a document, the unavailable text
 * or a failure text. It changes the state inside hooks.change and only while the page is shown,
 * which is checked again after the wait.
 */
#include "fiscal/screens/business_catalogue_state.h"

#include <exception>
#include <utility>

namespace nurv {

void applyBusinessCatalogueDocument(BusinessCatalogueScreenState& state, CatalogDocument document) {
    CatalogueEditModel model;
    model.revision = document.revision;
    model.entries = document.entries;
    for (const CatalogEntry& entry : document.entries) {
        model.entryIds.push_back(entry.id);
        model.titles[entry.id] = entry.title;
    }
    // Moved only now, because the edit model above is copied out of the document.
    state.document = std::move(document);
    state.editModel = std::move(model);
    for (auto& [id, controller] : state.titleControllers) {
        // Handlers are cut off first, so nothing the old controller emits from here on reaches
        // them. release() is the controller's own method, not that of the unique_ptr; clear()
        // below destroys the objects.
        QObject::disconnect(controller.get(), nullptr, nullptr, nullptr);
        controller->release();
    }
    state.titleControllers.clear();
    for (const CatalogEntry& entry : state.document->entries)
        state.titleControllers[entry.id] = std::make_unique<StateTextController>(QString::fromStdString(entry.title));
}

QCoro::Task<void> loadBusinessCataloguePage(BusinessCatalogueScreenState* state) {
    if (state->hooks.isShown()) {
        state->hooks.change([state] {
            state->loading = true;
            state->failure.reset();
        });
    }
    std::exception_ptr failure;
    try {
        std::optional<BusinessCatalogueAnswer> answer = co_await state->loadCatalogue();
        if (!state->hooks.isShown()) co_return;
        // The lambda borrows `answer` from this frame, so change has to run it before returning.
        state->hooks.change([state, &answer] {
            state->loading = false;
            if (!answer) {
                state->failure = kCatalogueUnavailableText;
                return;
            }
            applyBusinessCatalogueDocument(*state, std::move(answer->document));
            state->source = answer->source;
        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && state->hooks.isShown()) {
        const std::string text = kCatalogueLoadFailedPrefix +
                                 personRefusalShown(failure, "business catalogue load failed:", state->hooks.log);
        state->hooks.change([state, &text] {
            state->loading = false;
            state->failure = text;
        });
    }
}

}  // namespace nurv
