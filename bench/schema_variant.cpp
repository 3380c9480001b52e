#include "bench/schema_variant.h"

#include <stdexcept>

#include "schema/schema_text.h"

namespace {

// Replaces every occurrence; throws when there is none, so that a changed
// bundled schema cannot silently measure the wrong kind.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("schema variant: no \"" + from + "\" to replace");
  for (; at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
  return text;
}

HistoryEncoding EncodingOf(const FileKind& kind) { return kind.utf8 ? HistoryEncoding::kUtf8 : HistoryEncoding::kUtf16; }

}  // namespace

std::string FileKindName(const FileKind& kind) {
  return std::string(kind.utf8 ? "utf8" : "utf16") + (kind.plainIds ? " plain ids" : "");
}

std::string OldSchemaOf(const FileKind& kind) { return SchemaSqlIn(OldSchemaSql(), EncodingOf(kind)); }

std::string NewSchemaOf(const FileKind& kind) {
  const std::string schema = SchemaSqlIn(NewSchemaSql(), EncodingOf(kind));
  return kind.plainIds ? ReplaceAll(schema, "id INTEGER PRIMARY KEY", "id") : schema;
}
