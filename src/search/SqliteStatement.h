#pragma once

// A prepared SQLite statement that finalises itself; private to src/search.

#include "SearchIndexFunctions.h"
#include "SearchIndexModule.h"

#include <QByteArray>

// SQLite's functions, from the search index module. Called only where a
// database is open, that is once the module is loaded (MessageIndex::open).
inline const SearchIndexFunctions::Sqlite &sqliteFunctions()
{
    return SearchIndexModule::functions()->sqlite;
}

class SqliteStatement
{
public:
    SqliteStatement() = default;
    ~SqliteStatement()
    {
        if (m_statement)
            sqliteFunctions().finalize(m_statement);
    }
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // The result code of sqlite3_prepare_v2.
    int prepare(sqlite3 *database, const char *sql)
    {
        if (m_statement)
            sqliteFunctions().finalize(m_statement);
        m_statement = nullptr;
        return sqliteFunctions().prepare_v2(database, sql, -1, &m_statement, nullptr);
    }
    bool isValid() const { return m_statement != nullptr; }

    void bind(int index, qint64 value) { sqliteFunctions().bind_int64(m_statement, index, value); }
    void bindBlob(int index, const QByteArray &bytes)
    {
        sqliteFunctions().bind_blob(m_statement, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
    }
    void bindText(int index, const QByteArray &utf8)
    {
        sqliteFunctions().bind_text(m_statement, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
    }
    // Bound without a copy: the bytes must stay as they are until reset().
    void bindBlobInPlace(int index, const QByteArray &bytes)
    {
        sqliteFunctions().bind_blob(m_statement, index, bytes.constData(), bytes.size(), SQLITE_STATIC);
    }
    void bindTextInPlace(int index, const QByteArray &utf8)
    {
        sqliteFunctions().bind_text(m_statement, index, utf8.constData(), utf8.size(), SQLITE_STATIC);
    }
    int step() { return sqliteFunctions().step(m_statement); }
    // Ready to run again, bindings cleared.
    void reset()
    {
        sqliteFunctions().reset(m_statement);
        sqliteFunctions().clear_bindings(m_statement);
    }

    qint64 int64(int column) const { return sqliteFunctions().column_int64(m_statement, column); }
    bool isNull(int column) const
    {
        return sqliteFunctions().column_type(m_statement, column) == SQLITE_NULL;
    }
    QByteArray blob(int column) const
    {
        const void *data = sqliteFunctions().column_blob(m_statement, column);
        return QByteArray(static_cast<const char *>(data),
                          sqliteFunctions().column_bytes(m_statement, column));
    }

private:
    sqlite3_stmt *m_statement = nullptr;
};
