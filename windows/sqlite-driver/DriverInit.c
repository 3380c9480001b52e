/* Runs when the engine initialises (SQLITE_EXTRA_INIT=ll_driver_extra_init):
 * the codec's own start, then the defaults of the files this driver must
 * share with the Linux build, whose SQLCipher 3.4 writes 1024-byte pages,
 * derives keys with PBKDF2-HMAC-SHA1 in 64,000 iterations and checks pages
 * with HMAC-SHA1. SQLCipher 4 names these defaults "compatibility 3"; they
 * apply to every connection keyed afterwards with only sqlite3_key. */
#include <stddef.h>

#include "sqlite3.h"

int sqlcipher_extra_init(const char* arg);
int ll_driver_extra_init(const char* arg);

int ll_driver_extra_init(const char* arg) {
  int rc = sqlcipher_extra_init(arg);
  if (rc != SQLITE_OK) return rc;
  /* The engine counts as initialised already, so this open does not recurse. */
  sqlite3* db = NULL;
  rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, NULL);
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(db, "PRAGMA cipher_default_compatibility = 3", NULL, NULL, NULL);
  sqlite3_close(db);
  return rc;
}
