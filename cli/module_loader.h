// Loads libledgerline.so from the program's own directory, as the host
// loads its plug-in, and finds its export.
#pragma once

#include <string>

class ImportModule {
 public:
  // The module stays loaded until the program ends, as a host keeps its plug-ins.
  ImportModule() = default;
  ImportModule(const ImportModule&) = delete;
  ImportModule& operator=(const ImportModule&) = delete;

  // False (with the reason in error) when the module or its export is missing.
  bool load(std::string& error);
  // One call of LLA_ImportMessage.
  int importMessage() const { return entry_(); }

 private:
  void* handle_ = nullptr;
  int (*entry_)() = nullptr;
};

// The directory of the running program.
std::string ProgramDirectory();
