/*
 * Lets repair tests build inputs and read results back from outside the code under test. SetUp
 * fills the login, point and master that newRepairInputs then points to or copies, so inputs are
 * built only after it has run. dump and python hand the reading to separate programs, so an
 * expected value need not come from the code being checked. The id constants are shared so that
 * rows and inputs made by different helpers can refer to each other.
 */
#pragma once
// A main database in a temporary folder with a seeded point, master and
// client (all UUID ids), the fake clock, and readers of the file through the
// sqlite3 tool and of values through python3.

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "operations_fixture.h"
#include "repairs/operations/lines/repair_lines.h"
#include "repairs/operations/save/repair_aggregate_save.h"
#include "session/records/login_record.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace nurv::testing {

inline constexpr const char* kRepairPoint = "0a000000-0000-4000-8000-000000000001";
inline constexpr const char* kRepairMaster = "0b000000-0000-4000-8000-000000000002";
inline constexpr const char* kRepairClient = "0c000000-0000-4000-8000-000000000003";
inline constexpr const char* kRepairId = "0d000000-0000-4000-8000-000000000004";
inline constexpr const char* kRepairOperation = "0e000000-0000-4000-8000-000000000005";
inline constexpr const char* kServiceA = "1a000000-0000-4000-8000-00000000000a";
inline constexpr const char* kServiceB = "1b000000-0000-4000-8000-00000000000b";
inline constexpr const char* kPartA = "2a000000-0000-4000-8000-00000000000a";
inline constexpr const char* kLineA = "3a000000-0000-4000-8000-00000000000a";
inline constexpr const char* kLineB = "3b000000-0000-4000-8000-00000000000b";
inline constexpr const char* kLineP = "3c000000-0000-4000-8000-00000000000c";

// What python3 prints for a script (stdout, trailing newlines cut).
inline std::string pythonOutput(const std::filesystem::path& scriptFile, const std::string& script) {
    {
        // The inner block closes the stream before python3 starts; without it the script could
        // still sit in the buffer and python3 would read a short file.
        std::ofstream out(scriptFile);
        out << script;
    }
    // The quotes keep a path with spaces as one argument, so the path itself must hold no single
    // quote.
    const std::string command = "python3 '" + scriptFile.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    // popen starts a shell, so this branch means that no pipe or process could be made. A script
    // that fails returns whatever it had printed to stdout.
    if (pipe == nullptr) return "<python3 failed>";
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

class RepairDatabaseTest : public OperationsDatabaseTest {
protected:
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        login.role = "super_admin";
        login.login = "chief";
        point.id = 1;
        point.name = "Центр";
        point.external_id = kRepairPoint;
        master.id = 7;
        master.name = "Мастер";
        master.local_ref = kRepairMaster;
    }

    // The result points to the fixture's own login and must not outlive the test object.
    RepairAggregateSaveInputs newRepairInputs() const {
        RepairAggregateSaveInputs inputs;
        inputs.login = &login;
        inputs.bikeText = "  Stels 900 ";
        inputs.clientId = kRepairClient;
        inputs.master = master;
        inputs.occurredAt = clock.now();
        inputs.operationId = kRepairOperation;
        inputs.actor = master;
        // These lines agree with the amounts in workText: 1 × 300.00 + 2 × 150.50 = 601.00 for
        // labor and 1 × 499.99 for parts. A changed price or quantity here needs that text changed
        // too.
        inputs.services = {RepairServiceLine{kLineA, kServiceA, " Настройка ", 1, Money::fromKopecks(30000)},
                           RepairServiceLine{kLineB, kServiceB, "Смазка", 2, Money::fromKopecks(15050)}};
        inputs.parts = {RepairPartLine{kLineP, kPartA, 1, Money::fromKopecks(49999)}};
        inputs.point = point;
        inputs.problemText = " Скрипит ";
        inputs.repairId = kRepairId;
        inputs.status = "in_progress";
        inputs.workText = "KR_REPAIR_SPLIT labor=601 parts=499.99\nНастройка, Смазка, 1 x Тормоз";
        return inputs;
    }

    std::string dump() { return sqlite3Output(file(), ".dump"); }
    std::string python(const std::string& script) { return pythonOutput(tempPath("oracle.py"), script); }

    LoginRecord login;
    RentalPoint point;
    EmployeeRecord master;
};

}  // namespace nurv::testing
