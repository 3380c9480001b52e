// The bundled schemas, as the host would create the two history databases.
#pragma once

#include <string>

// Every table of the old database "message.db" (UTF-8 SQL text).
const char* OldSchemaSql();
// Every table of the new database "message.2.db" (UTF-8 SQL text).
const char* NewSchemaSql();

// The text encoding of a history file made from a bundled schema. The client
// makes UTF-16 files; a history can hold UTF-8 files as well.
enum class HistoryEncoding { kUtf16, kUtf8 };

// schemaSql (one of the above) making its file in the given encoding.
std::string SchemaSqlIn(const char* schemaSql, HistoryEncoding encoding);

// The encoding named "utf16" or "utf8"; false for any other name.
bool ParseHistoryEncoding(const std::string& name, HistoryEncoding& encoding);
