#include <string>

#include "schema/schema_text.h"

namespace {

// The bundled schemas name their encoding once, before their first table.
constexpr const char* kBundledEncoding = "pragma encoding = 'UTF-16le';";

}  // namespace

std::string SchemaSqlIn(const char* schemaSql, HistoryEncoding encoding) {
  std::string sql = schemaSql;
  if (encoding == HistoryEncoding::kUtf16) return sql;
  const std::string chosen = "pragma encoding = 'UTF-8';";
  const std::size_t at = sql.find(kBundledEncoding);
  // The encoding only counts before the first table: the bundled line is
  // replaced, never followed by a second one.
  if (at == std::string::npos) return chosen + "\n" + sql;
  return sql.replace(at, std::char_traits<char>::length(kBundledEncoding), chosen);
}

bool ParseHistoryEncoding(const std::string& name, HistoryEncoding& encoding) {
  if (name == "utf16") {
    encoding = HistoryEncoding::kUtf16;
  } else if (name == "utf8") {
    encoding = HistoryEncoding::kUtf8;
  } else {
    return false;
  }
  return true;
}
