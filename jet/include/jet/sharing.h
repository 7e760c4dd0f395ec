// Living beside Access: Access keeps a lock file next to a database it has open (".ldb" beside
// ".mdb", ".laccdb" beside ".accdb"). Our locks cannot coordinate with it (least of all with an
// Access on another machine using a shared drive), so a database whose Access lock file exists
// opens read-only, and a write transaction started after one appeared is refused.
#pragma once

#include <string>
#include <vector>

namespace jet {

class Database;

// Where Access keeps its lock file for `databasePath`, whether or not it exists.
std::string accessLockFilePath(const std::string& databasePath);
// The lock file of `databasePath` when it exists (under that name or with the extension in
// capitals), "" otherwise.
std::string existingAccessLockFile(const std::string& databasePath);
// The read-only reason given when `lockFile` lies beside `databasePath`: another program
// (Access) may have the file open; a stale lock file can be deleted once no one uses it.
std::string besideAccessReason(const std::string& databasePath, const std::string& lockFile);
// The computers named in Access's lock file, as far as it can be read (each user that has the
// database open is a record of the computer's name and the user's).
std::vector<std::string> accessLockFileComputers(const std::string& lockFile);
// True when `db` is read-only because Access's lock file lay beside it when it was opened.
bool openedBesideAccess(const Database& db);

}  // namespace jet
