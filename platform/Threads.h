// Threads and waiting with the Win32 call shapes. A thread's handle becomes
// signalled when the thread has ended; waiting on it also means the thread
// has left all of its code.
#pragma once

#include "platform/Win32Types.h"

using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID parameter);
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 0x00000004u;

// Starts routine(parameter) on a new thread at once; threadId (when given)
// receives its id. Null when no thread can be started (suspended creation
// is not offered).
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE routine,
                    LPVOID parameter, DWORD flags, LPDWORD threadId);
// WAIT_OBJECT_0 once the thread has ended, WAIT_TIMEOUT after milliseconds,
// WAIT_FAILED for a handle that is not open (null included).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// Gives up the handle; the thread itself runs on.
BOOL CloseHandle(HANDLE handle);
// The calling thread's id (the system's own, the same in every module).
DWORD GetCurrentThreadId();

// What MsgWaitForMultipleObjects also wakes for, as on Windows.
constexpr DWORD QS_POSTMESSAGE = 0x0008u;
constexpr DWORD QS_TIMER = 0x0010u;
constexpr DWORD QS_SENDMESSAGE = 0x0040u;
constexpr DWORD QS_ALLINPUT = 0x04FFu;

// Waits for the threads behind handles (one of them, or all with waitAll)
// while watching the calling thread's message queue: WAIT_OBJECT_0 + i when
// handle i has ended (the first ended one; WAIT_OBJECT_0 when all ended with
// waitAll), WAIT_OBJECT_0 + count when the queue holds input of wakeMask
// (QS_SENDMESSAGE: a message sent from another thread, which the caller
// then handles with PeekMessageW), WAIT_TIMEOUT after milliseconds,
// WAIT_FAILED for a handle that is not open or no handle at all. Unlike
// Windows, input already waiting counts, not only input that arrived since
// the queue was last looked at.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);
