// Loads ledgerline.dll from the program's own folder with LoadLibraryW, as
// the client loads its plug-in, and finds its export with GetProcAddress.
#include "cli/module_loader.h"

#include <windows.h>

#include <string>

namespace {

// Converts in two passes: the first call only measures the UTF-8 length, the second writes into a
// string of that size; empty input returns early, since a zero-length call yields no length.
std::string Utf8Of(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

// Doubles the buffer while the module's path fills it completely, because a result as long as the
// buffer may be truncated; if the call fails, the current folder "." is used.
std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return L".";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  // Accepts either separator; a bare file name with none yields ".".
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

}  // namespace

std::string ProgramDirectory() { return Utf8Of(ProgramFolder()); }

bool ImportModule::load(std::string& error) {
  const std::wstring path = ProgramFolder() + L"\\ledgerline.dll";
  HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr) {
    error = "cannot load " + Utf8Of(path) + ": error " + std::to_string(GetLastError());
    return false;
  }
  handle_ = module;
  // Goes through void* to turn the FARPROC into a function pointer.
  entry_ = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "LLA_ImportMessage")));
  if (entry_ == nullptr) {
    error = Utf8Of(path) + " has no LLA_ImportMessage";
    return false;
  }
  return true;
}
