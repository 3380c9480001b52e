/* The driver's engine in one translation unit: the SQLCipher amalgamation as
 * the pinned package ships it, then its crypto provider on Windows CNG, which
 * needs the provider structure that only the amalgamation declares. The
 * amalgamation is outside code: its own warnings are not ours to fix. */
/* The SQLite interface (and only it) leaves the DLL. */
#define SQLITE_API __declspec(dllexport)

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wfloat-conversion"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wstrict-aliasing"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include "sqlite3.c"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "CngProvider.c"
