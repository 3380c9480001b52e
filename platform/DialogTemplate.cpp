#include "platform/DialogTemplate.h"

#include <cstring>

HMODULE ResourceModuleHandle(const ResourceTable& table) {
  return const_cast<ResourceTable*>(&table);
}

const DialogTemplate* FindDialogTemplate(HMODULE module, int id) {
  if (module == nullptr) return nullptr;
  // A module image without resources starts with something else (an ELF
  // header for the module itself), so the mark tells the two apart.
  const auto* table = static_cast<const ResourceTable*>(module);
  if (std::memcmp(table->mark, kResourceTableMark, sizeof kResourceTableMark) != 0) return nullptr;
  for (int i = 0; i < table->dialogCount; ++i)
    if (table->dialogs[i].id == id) return &table->dialogs[i];
  return nullptr;
}
