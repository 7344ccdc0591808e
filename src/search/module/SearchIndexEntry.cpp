// The search index module's entry: SQLite's and the stemmers' functions.
#include "SearchIndexFunctions.h"

// Hands out a table of SQLite and stemmer function pointers through one unmangled, exported
// symbol, so a loader can find it by name. The table is a local static: every call returns the
// same address, valid while the module stays loaded. Entries are filled by position, so their
// order must match the struct's declaration.
extern "C" __attribute__((visibility("default"))) const SearchIndexFunctions *quorvelSearchIndexFunctions1()
{
    static const SearchIndexFunctions functions = {
        sizeof(SearchIndexFunctions),
        {
            &sqlite3_open_v2,      &sqlite3_close_v2,
            &sqlite3_busy_timeout, &sqlite3_extended_result_codes,
            &sqlite3_exec,         &sqlite3_free,
            &sqlite3_errstr,       &sqlite3_errmsg,
            &sqlite3_prepare_v2,   &sqlite3_finalize,
            &sqlite3_bind_int64,   &sqlite3_bind_blob,
            &sqlite3_bind_text,    &sqlite3_step,
            &sqlite3_reset,        &sqlite3_clear_bindings,
            &sqlite3_column_int64, &sqlite3_column_type,
            &sqlite3_column_blob,  &sqlite3_column_bytes,
            &sqlite3_changes,
        },
        {
            &sb_stemmer_new,
            &sb_stemmer_delete,
            &sb_stemmer_stem,
            &sb_stemmer_length,
        },
    };
    return &functions;
}
