#pragma once
// The host's own database connection, used by the direct lookup queries of the windows.

#include <QSqlDatabase>
#include <QString>

namespace vnd::db
{

// Opens the host's connection from an address "sqlite:PATH" or
// "postgresql://user:password@host:port/dbname". Throws vnd::Error with a Portuguese
// message when the address is malformed or the database cannot be opened. A SQLite file that
// does not exist is an error too: the host never creates an empty database by accident.
// The connection only reads: SQLite files are opened read-only, and on PostgreSQL a role that
// can change any table of the database is refused (the shells' role, vnd42700_retaguarda,
// may only read what the lookups read).
void openHostDatabase(const QString &address);
void closeHostDatabase();
bool hostDatabaseOpen();
// The connection (for the calling thread: the user-interface thread).
QSqlDatabase hostDatabase();

} // namespace vnd::db
