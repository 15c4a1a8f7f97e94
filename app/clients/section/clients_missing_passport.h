#pragma once
// The server's list of clients that have a passport scan but no passport
// line: one GET with the device's credentials, no retry, 15 s.

#include <QCoroTask>

#include <set>
#include <string>

namespace nurv {

class ApiClient;

// The lower-cased, trimmed ids of the answer's "client_ids"; a format error
// "API не вернул список клиентов" when it is not a list.
QCoro::Task<std::set<std::string>> fetchClientsMissingPassport(ApiClient& api, std::string deviceId,
                                                               std::string deviceKey);

}  // namespace nurv
