/* The driver's engine in one translation unit: the SQLCipher amalgamation as
 * the pinned package ships it, then its crypto provider on Windows CNG, which
 * needs the provider structure that only the amalgamation declares. The
 * amalgamation is outside code: its own warnings are not ours to fix. */
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wconversion"
#endif
#include "sqlite3.c"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "CngProvider.c"
