#include "platform/DialogTemplate.h"

#include <cstring>

HMODULE ResourceModuleHandle(const ResourceTable& table) {
  return const_cast<ResourceTable*>(&table);
}

bool CarriesResources(HMODULE module) {
  // A module image without resources starts with something else (an ELF
  // header for the module itself), so the mark tells the two apart.
  return module != nullptr &&
         std::memcmp(static_cast<const ResourceTable*>(module)->mark, kResourceTableMark, sizeof kResourceTableMark) == 0;
}

const DialogTemplate* FindDialogTemplate(HMODULE module, int id) {
  if (!CarriesResources(module)) return nullptr;
  const auto* table = static_cast<const ResourceTable*>(module);
  for (int i = 0; i < table->dialogCount; ++i)
    if (table->dialogs[i].id == id) return &table->dialogs[i];
  return nullptr;
}
