// The program's entry on Windows: the command line arrives as UTF-16
// (wmain), so a user directory with any characters reaches the program; the
// program itself reads its words as UTF-8 and writes UTF-8.
#include <windows.h>

#include <string>
#include <vector>

// The program's own main (cli/main.cpp, compiled under this name on Windows).
int ProgramMain(int argc, char** argv);

namespace {

std::string Utf8Of(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(length) - 1);
  return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) words.push_back(Utf8Of(argv[i]));
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return ProgramMain(argc, pointers.data());
}
