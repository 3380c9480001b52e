// The values a transfer task's new row works out from its old one.
#pragma once

#include <string>

// The new kind code of a task: its task_type (0 to 4) by its direction type
// (0 or 1); every other combination gives -1.
int FileTaskKind(int taskType, int type);

// The directory of a file from its full path: the text before the last
// occurrence of name, without the separator just before it. Empty when the
// name does not occur, occurs only at the start, or is empty itself.
std::u16string DirectoryOfFile(const std::u16string& path, const std::u16string& name);
