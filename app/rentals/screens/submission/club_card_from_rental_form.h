#pragma once
// The club card activation that the new-rental form starts for its chosen
// client: the point and employee checks, the client saved again with the
// club card requested, and the saved client put into the workspace.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The client's fields sent again with the club card requested.
struct ClubCardClientSave {
    std::optional<std::string> employeeServerId;
    std::string firstName;
    bool clubCardRequested = true;
    std::string lastName;
    std::string middleName;
    std::string phone;
    std::string pointExternalId;
    std::string pointName;
    std::optional<std::string> referralSource;
};

// What the activation needs of the application shell and the client service.
class ClubCardActivationShell {
public:
    virtual ~ClubCardActivationShell() = default;

    virtual const LoginRecord* loginRecord() = 0;
    // The workspace's point; none stands for all points.
    virtual std::optional<RentalPoint> currentScopedPoint() = 0;
    virtual std::vector<RentalPoint> pointsInUserScope() = 0;
    virtual std::optional<EmployeeRecord> findEmployeeForCurrentUser() = 0;
    // The cached current employee, else the one looked up by the login's id.
    virtual QCoro::Task<std::optional<EmployeeRecord>> resolveCurrentEmployee() = 0;
    // Saves the client through the client service; answers the client id.
    virtual QCoro::Task<std::string> saveClientWithClubCardRequest(ClubCardClientSave save) = 0;
    virtual std::optional<ClientRecord> findCachedClientById(const std::string& clientId) = 0;
    virtual void upsertWorkspaceClient(ClientRecord client) = 0;
    virtual void refreshClientViews() = 0;
    // False once the shell's view is gone.
    virtual bool viewShown() = 0;
    virtual void selectClient(ClientRecord client) = 0;
    virtual void postStatus(std::string text) = 0;
};

// Returns a client that already has the card unchanged; otherwise saves it
// with the card requested and returns the saved client. Refusals are raised
// as state errors for the form to show.
QCoro::Task<ClientRecord> activateClubCardFromRentalForm(ClubCardActivationShell* shell, ClientRecord client);

}  // namespace nurv
