#include "import/files_ft_rec.h"

namespace {

// By task_type (rows 0 to 4), then type (columns 0 and 1).
constexpr int kFileTaskKinds[][2] = {
    {0, 1},
    {10, 11},
    {30, 31},
    {20, 21},
    {40, 41},
};
constexpr int kTaskTypeCount = static_cast<int>(sizeof kFileTaskKinds / sizeof kFileTaskKinds[0]);

}  // namespace

int FileTaskKind(int taskType, int type) {
  if (taskType < 0 || taskType >= kTaskTypeCount || type < 0 || type > 1) return -1;
  return kFileTaskKinds[taskType][type];
}

std::u16string DirectoryOfFile(const std::u16string& path, const std::u16string& name) {
  if (name.empty()) return {};
  // The last occurrence: a folder may carry the file's own name.
  const std::size_t at = path.rfind(name);
  if (at == std::u16string::npos || at == 0) return {};
  return path.substr(0, at - 1);
}
