// Reading a user directory's history files for the proofs: the new file's
// rows table by table, the ledger, the files' bytes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class KeyedDatabase;

// One open, keyed connection for many reads (each open derives the key anew,
// which takes long enough to matter).
class HistoryReader {
 public:
  explicit HistoryReader(const std::string& path);
  ~HistoryReader();
  // The rows of a query, each value printed (NULL as "NULL", blobs as hex).
  std::vector<std::vector<std::string>> rows(const std::string& sql);
  // The first value of a query as a number (-1 when the query fails).
  long long number(const std::string& sql);

 private:
  std::unique_ptr<KeyedDatabase> db_;
};

// Every table of a keyed file: its rows in rowid order, each as one line of
// printed values. Time texts with milliseconds ("....:SS.mmm") lose their
// last 4 characters: a run numbers the milliseconds of normalised times from
// the start of its process, so they differ between two runs of one import.
// The new file's import_record is read in name order.
using TableRows = std::map<std::string, std::vector<std::string>>;
TableRows ReadAllTables(const std::string& path);

// Every table's rows as ReadAllTables reads them, but in sorted order and
// msg_index and zf_doc_file without their own ids: the content a run leaves, whatever order
// its tables committed in (a table that failed and was copied by a later
// run numbers its index rows after the others').
TableRows ReadHistoryContent(const std::string& path);

// The old file's tables without the module's own (the ledger and the
// reasons of failed tables): the old history as the client wrote it.
TableRows ReadOldHistory(const std::string& sourcePath);

// The ledger of message.db: table name to state.
std::map<std::string, int> ReadLedgerStates(const std::string& sourcePath);

// Row count of one table of a keyed file (-1 when it cannot be read).
long long CountRows(const std::string& path, const std::string& table);

// A file's whole content ("" when it cannot be read).
std::string FileBytes(const std::string& path);

// Copies message.db and message.2.db from one directory to another (made).
void CopyHistory(const std::string& fromDir, const std::string& toDir);

// Makes dir/message.db with a generated sample of about rows rows (fixed
// seed) and dir/message.2.db from the bundled new schema.
void MakeSampleDirectory(const std::string& dir, long long rows);

// The first difference between two readings, or "" when they are equal.
std::string FirstDifference(const TableRows& expected, const TableRows& actual);
