#pragma once
// Reads a database file over a read-only connection of the test's own, in
// the list form of the sqlite3 program (columns joined by "|", NULL empty):
// like that program it sees what was committed to the file rather than what
// the application's connection holds, without a process started per read.
// For the waits that look at the file on every round.

#include <filesystem>
#include <string>
#include <vector>

namespace nurv::testing {

// The lines `sqlite3 <file> <sql>` prints for the query (empty lines left
// out); after an error the lines read before it (the error goes to stderr).
std::vector<std::string> committedRows(const std::filesystem::path& file, const std::string& sql);

}  // namespace nurv::testing
