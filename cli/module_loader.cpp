/*
 * Finds the running program's directory and loads libledgerline.so from there, resolving its
 * LLA_ImportMessage export for ImportModule::importMessage to call.
 */
#include "cli/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

std::string ProgramDirectory() {
  char path[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the returned length; a failed
  // read, or a path without a slash, falls back to ".".
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  const std::string program(path, static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? "." : program.substr(0, slash);
}

bool ImportModule::load(std::string& error) {
  const std::string path = ProgramDirectory() + "/libledgerline.so";
  // RTLD_NOW makes unresolved symbols fail here rather than at the first call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown error");
    return false;
  }
  entry_ = reinterpret_cast<int (*)()>(dlsym(handle_, "LLA_ImportMessage"));
  if (entry_ == nullptr) {
    error = path + " has no LLA_ImportMessage";
    return false;
  }
  return true;
}
