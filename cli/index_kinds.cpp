#include "cli/index_kinds.h"

const std::vector<IndexedTable>& IndexedTables() {
  // As the copies in import/ write them: chat rows of kind 0 and 1 (after the
  // kind mapping, which is what the new table's type holds), group and room
  // rows of kind 0, every other message and notice row; job notices take one
  // of two kinds by their job.
  static const std::vector<IndexedTable> tables = {
      {"auditing_event", {19}, {}}, {"chat_msg", {0}, {0, 1}},     {"client_event", {23}, {}},
      {"ext_msg", {2}, {}},         {"filecab_event", {17}, {}},    {"group_msg", {24}, {0}},
      {"job_event", {14, 15}, {}},  {"mainline_event", {20}, {}},   {"memo_event", {18}, {}},
      {"muc_msg", {1}, {0}},        {"myplan_event", {7}, {}},      {"portal_event", {4}, {}},
      {"sms_msg", {10}, {}},        {"system_msg", {21}, {}},       {"task_event", {5}, {}},
      {"telex_event", {9}, {}},     {"weibo_event", {22}, {}},      {"worklog_event", {8}, {}},
      {"zf_doc_event", {16}, {}},
  };
  return tables;
}
