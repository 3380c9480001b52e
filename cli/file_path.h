// The program keeps paths as UTF-8 text; the file system gets them as paths
// read as UTF-8 (on Windows a narrow path would be read in the ANSI code page).
#pragma once

#include <filesystem>
#include <string>

// Between a directory and a file name, as the module joins them (one kind of
// separator in every path the program prints).
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

inline std::filesystem::path FilePath(const std::string& utf8) { return std::filesystem::u8path(utf8); }

enum class NewFile { kCreated, kExisted, kFailed };
// Creates an empty file at path only if none is there (one step, so a file
// that another program makes meanwhile is never taken for this run's own);
// error receives the system's reason when it fails.
NewFile CreateNewFile(const std::string& utf8, std::string& error);
