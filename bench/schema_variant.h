// The kinds of history file the benchmark measures: both files in UTF-8 or
// UTF-16, and new tables whose id column is an INTEGER PRIMARY KEY or a
// plain untyped column without an index (as some clients create them).
#pragma once

#include <string>

struct FileKind {
  bool utf8 = false;
  bool plainIds = false;
};

// "utf16", "utf8", "utf16 plain ids", ...
std::string FileKindName(const FileKind& kind);

// The bundled schemas made into the kind's (the bundled ones are UTF-16
// with INTEGER PRIMARY KEY ids).
std::string OldSchemaOf(const FileKind& kind);
std::string NewSchemaOf(const FileKind& kind);
