// The bundled schemas, as the host would create the two history databases.
#pragma once

// Every table of the old database "message.db" (UTF-8 SQL text).
const char* OldSchemaSql();
// Every table of the new database "message.2.db" (UTF-8 SQL text).
const char* NewSchemaSql();
