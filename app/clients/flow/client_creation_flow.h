#pragma once
// Client creation as the shell runs it: the form's client created (or the
// one with its phone taken) on the backend in use, put into the lists and
// selected, the operator told, the passport scan or photo handed over.

#include "cache/records/created_form_client.h"
#include "clients/flow/client_creation_shell.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

// Fails with the creation's own errors (invalid phone, no point, no
// employee, the identity service's); writes nothing then. The scan or
// photo is attached in the background and never fails the creation.
QCoro::Task<std::optional<ClientRecord>> createClientFromForm(
    ClientCreationShell& shell, NewClientFormData form,
    std::optional<QCoro::Task<std::optional<std::string>>> pendingScan, std::string formPointId = {});

// The quick creation from the client search: the acquisition source first,
// then the new client form; either closed ends it with nothing. A failure is
// shown in the creation failure dialog, not raised. The created client comes
// with the promo code and the finished passport scan the form took.
QCoro::Task<std::optional<CreatedFormClient>> createClientFromSearch(ClientCreationShell& shell,
                                                                     std::string formPointId = {});

}  // namespace nurv
