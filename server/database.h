#pragma once
// The database behind the server: one QSqlDatabase connection per thread, opened on first
// use and closed when the thread ends, so that httplib's worker threads never share one.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <atomic>

namespace vnd::server
{

enum class Dialect { Sqlite, Postgres };

// A statement kept prepared on one thread's connection, so a call does not parse its SQL
// again; see SqlStatement.
struct KeptStatement {
    QSqlQuery query;
    bool prepared = false;
    bool inUse = false;
};

// This thread's kept statement for the connection and SQL text; nullptr when it is in use
// already (a statement run while another run of itself is open). Dropped with the connection.
KeptStatement *keptStatement(const QSqlDatabase &db, const QString &sql);

class Database
{
public:
    // "sqlite:PATH" (PATH may be an SQLite URI, "file:PATH?mode=ro") or
    // "postgresql://user:password@host:port/name". Throws std::invalid_argument for anything
    // else. A write waits up to busyTimeoutMs for another writer before it fails as busy.
    explicit Database(const QString &url, int busyTimeoutMs = 10000);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // This thread's connection, opened and configured. Throws DbError when it cannot open.
    QSqlDatabase connection() const;

    Dialect dialect() const { return m_dialect; }
    // As given to the constructor (libpq takes a PostgreSQL URL as it is).
    const QString &url() const { return m_url; }
    // The SQLite file; empty for PostgreSQL.
    const QString &sqlitePath() const { return m_path; }
    // Unique in the process, never reused: keys this database's connections.
    int id() const { return m_id; }
    int busyTimeoutMs() const { return m_busyTimeoutMs; }
    // "a IS b" in SQLite, "a IS NOT DISTINCT FROM b" in PostgreSQL: NULL-safe equality.
    QString nullSafeEquals() const;

private:
    QSqlDatabase open(const QString &name) const;

    Dialect m_dialect = Dialect::Sqlite;
    QString m_url;
    QString m_path;
    QString m_host, m_user, m_password, m_name;
    int m_port = 5432;
    int m_busyTimeoutMs = 10000;
    int m_id = 0;
    static std::atomic<int> s_nextId;
};

} // namespace vnd::server
