#pragma once

#include <libstemmer.h>
#include <sqlite3.h>

// What the search index module gives the program: the functions of SQLite
// and of the Snowball stemmers that the index and the word stems use, as one
// table. The program links neither library; the module does, and is loaded
// when the index or a stem is first needed (SearchIndexModule). Plain C
// types only, so that the module needs no symbol of the program.
struct SearchIndexFunctions
{
    // sizeof(SearchIndexFunctions) of the module's build: a table of another
    // layout is refused.
    unsigned long size;

    struct Sqlite
    {
        int (*open_v2)(const char *path, sqlite3 **database, int flags, const char *vfs);
        int (*close_v2)(sqlite3 *database);
        int (*busy_timeout)(sqlite3 *database, int milliseconds);
        int (*extended_result_codes)(sqlite3 *database, int on);
        int (*exec)(sqlite3 *database, const char *sql, int (*callback)(void *, int, char **, char **),
                    void *argument, char **error);
        void (*free)(void *memory);
        const char *(*errstr)(int code);
        const char *(*errmsg)(sqlite3 *database);
        int (*prepare_v2)(sqlite3 *database, const char *sql, int bytes, sqlite3_stmt **statement,
                          const char **tail);
        int (*finalize)(sqlite3_stmt *statement);
        int (*bind_int64)(sqlite3_stmt *statement, int index, sqlite3_int64 value);
        int (*bind_blob)(sqlite3_stmt *statement, int index, const void *bytes, int size,
                         void (*destructor)(void *));
        int (*bind_text)(sqlite3_stmt *statement, int index, const char *utf8, int size,
                         void (*destructor)(void *));
        int (*step)(sqlite3_stmt *statement);
        int (*reset)(sqlite3_stmt *statement);
        int (*clear_bindings)(sqlite3_stmt *statement);
        sqlite3_int64 (*column_int64)(sqlite3_stmt *statement, int column);
        int (*column_type)(sqlite3_stmt *statement, int column);
        const void *(*column_blob)(sqlite3_stmt *statement, int column);
        int (*column_bytes)(sqlite3_stmt *statement, int column);
        int (*changes)(sqlite3 *database);
    } sqlite;

    struct Stemmer
    {
        struct sb_stemmer *(*create)(const char *algorithm, const char *encoding);
        void (*destroy)(struct sb_stemmer *stemmer);
        const sb_symbol *(*stem)(struct sb_stemmer *stemmer, const sb_symbol *word, int size);
        int (*length)(struct sb_stemmer *stemmer);
    } stemmer;
};

// The module's one exported function, by this name; its interface version is
// part of the name.
extern "C" {
using SearchIndexEntry = const SearchIndexFunctions *(*)();
}
#define QUORVEL_SEARCH_INDEX_ENTRY "quorvelSearchIndexFunctions1"
