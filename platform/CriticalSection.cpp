#include "platform/CriticalSection.h"

void InitializeCriticalSection(CRITICAL_SECTION*) {
  // The mutex is ready once the object is constructed.
}

void EnterCriticalSection(CRITICAL_SECTION* section) { section->mutex.lock(); }

void LeaveCriticalSection(CRITICAL_SECTION* section) { section->mutex.unlock(); }

void DeleteCriticalSection(CRITICAL_SECTION*) {
  // The owner frees the object; nothing else to tear down.
}
