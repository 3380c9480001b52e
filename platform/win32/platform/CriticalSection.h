// On Windows critical sections are the system's own; the scope guard is the
// same as on Linux.
#pragma once

#include <windows.h>

// Holds a critical section for one scope, also when the scope ends by an exception.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION* section) : section_(section) {
    if (section_) EnterCriticalSection(section_);
  }
  ~CriticalSectionLock() {
    if (section_) LeaveCriticalSection(section_);
  }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION* section_;
};
