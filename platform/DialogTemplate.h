// Dialog templates carried by a resource module. A module handle that
// carries resources points at a ResourceTable (recognised by its mark); any
// other handle carries none, like a module without a resource section.
#pragma once

#include "platform/Win32Types.h"

struct DialogItemTemplate {
  LPCWSTR className;
  int id;
  LPCWSTR text;
};

struct DialogTemplate {
  int id;
  LPCWSTR caption;
  const DialogItemTemplate* items;
  int itemCount;
};

struct ResourceTable {
  char mark[8];
  const DialogTemplate* dialogs;
  int dialogCount;
};

constexpr char kResourceTableMark[8] = {'L', 'L', 'R', 'S', 'R', 'C', '0', '1'};

constexpr ResourceTable MakeResourceTable(const DialogTemplate* dialogs, int dialogCount) {
  ResourceTable table{{}, dialogs, dialogCount};
  for (int i = 0; i < 8; ++i) table.mark[i] = kResourceTableMark[i];
  return table;
}

// The handle by which a resource table is handed out as a module.
HMODULE ResourceModuleHandle(const ResourceTable& table);
// True when the module carries a resource table.
bool CarriesResources(HMODULE module);
// The dialog template with that id in the module; null when it has none.
const DialogTemplate* FindDialogTemplate(HMODULE module, int id);
