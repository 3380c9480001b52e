/*
 * Creates an empty file in one exclusive step, handing Windows the path as UTF-8 text, and tells a
 * file already there apart from a real failure.
 */
#include "cli/file_path.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

NewFile CreateNewFile(const std::string& utf8, std::string& error) {
#ifdef _WIN32
  const int fd = ::_wopen(FilePath(utf8).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  const int fd = ::open(utf8.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
#endif
  if (fd < 0) {
    // A file already there leaves error untouched: it is an outcome, not a failure.
    if (errno == EEXIST) return NewFile::kExisted;
    error = std::strerror(errno);
    return NewFile::kFailed;
  }
#ifdef _WIN32
  ::_close(fd);
#else
  ::close(fd);
#endif
  return NewFile::kCreated;
}
