#pragma once
// The database behind the server: one QSqlDatabase connection per thread, opened on first
// use and closed when the thread ends, so that worker threads never share one. A connection
// found lost is opened again; while the database cannot be reached, opening fails at once as
// unavailable and is tried again every moment, so service resumes by itself.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

struct pg_conn;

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

// libpq's connection under a PostgreSQL QtSql one; nullptr for any other.
pg_conn *pgconnOf(const QSqlDatabase &db);

// A statement prepared through libpq on one thread's PostgreSQL connection, by its name there;
// see PgStatement.
struct PgKeptStatement {
    QByteArray name;
    bool prepared = false;
};

// This thread's libpq statement for the connection and SQL text, named but perhaps not
// prepared yet. Dropped with the connection.
PgKeptStatement &pgKeptStatement(const QSqlDatabase &db, const QString &sql);

// While one lives, a statement or transaction is open on this thread's connections, and a
// connection found lost is not replaced under it: it fails, and the next call replaces it.
class ConnectionUse
{
public:
    ConnectionUse();
    ~ConnectionUse();
    ConnectionUse(const ConnectionUse &) = delete;
    ConnectionUse &operator=(const ConnectionUse &) = delete;
};

// A statement found this thread's connection lost (the failure may show before the connection
// itself knows): each of this thread's connections is replaced at its next use.
void markConnectionsLost();
quint64 lostGeneration();

// Statements this thread has run. A call whose connection turned out lost before any of its
// statements ran has done nothing, so it may run again.
quint64 statementsRun();
void countStatement();

// Which file an SQLite connection has open: a different one at the path means it was replaced.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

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

    // This thread's connection, opened and configured; one found lost (PostgreSQL: the server
    // closed it; SQLite: its file is gone or was replaced) is closed, its kept statements
    // dropped, and opened again, unless it is in use. Throws DbError, Unavailable when the
    // database cannot be reached.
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

    // SQLite: the file at the path now; nullopt when there is none (or no file: ":memory:").
    std::optional<FileIdentity> sqliteFile() const;
    // Why a connection opened on the file `opened` is lost (the file gone or replaced since);
    // empty when it is not.
    QString sqliteFileLost(const std::optional<FileIdentity> &opened) const;

    // Every opening of a connection goes through these: before, which fails at once as
    // unavailable while the database was found unreachable moments ago (so a call does not
    // wait for a server that is down, and the database is not hammered) and otherwise, while
    // it is unreachable, lets one thread try at a time (the others wait for its outcome; the
    // lock it answers is held until failed or opened); then failed or opened, which log when
    // the database becomes unreachable and when it is back.
    [[nodiscard]] std::unique_lock<std::mutex> beforeOpening() const;
    void openingFailed(const QString &why) const;
    void opened() const;
    // A kept connection passed its check: an SQLite file that is back is the one it opened.
    void stillReachable() const;

private:
    QSqlDatabase open(const QString &name) const;

    Dialect m_dialect = Dialect::Sqlite;
    QString m_url;
    QString m_path;
    QString m_filePath; // SQLite: the file itself, out of a URI
    QString m_host, m_user, m_password, m_name;
    int m_port = 5432;
    int m_busyTimeoutMs = 10000;
    int m_id = 0;
    static std::atomic<int> s_nextId;

    // Once a connection was opened, a lost SQLite file is never created again, empty.
    mutable std::atomic<bool> m_everOpened{false};
    mutable std::atomic<bool> m_unreachable{false};
    mutable std::atomic<qint64> m_nextAttemptMs{0};
    mutable std::mutex m_attemptLock;
    mutable std::mutex m_reasonLock;
    mutable QString m_unreachableReason;
};

} // namespace vnd::server
