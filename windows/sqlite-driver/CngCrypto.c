/* Windows CNG (bcrypt.dll) behind the small interface of CngCrypto.h. */
#include "CngCrypto.h"
#include "CngShared.h"

#include <windows.h>
#include <bcrypt.h>
#include <string.h>

/* One HMAC provider per digest (PBKDF2 takes the same ones) and one AES
 * provider in CBC mode; opened once, shared by every thread (CNG allows it). */
static BCRYPT_ALG_HANDLE hmac_providers[3];
/* AES provider whose key objects all chain in CBC, because the chaining mode is set on the
   provider itself in open_providers. */
static BCRYPT_ALG_HANDLE aes_provider;
/* Successful ll_cng_open calls not yet matched by ll_cng_close; the providers exist only while
   this is above 0. */
static int open_count;
/* Guards open_count and every provider handle while the providers are opened or closed. */
static SRWLOCK open_lock = SRWLOCK_INIT;

/* Indexed by the ll_cng_digest value, so LL_CNG_SHA1, LL_CNG_SHA256 and LL_CNG_SHA512 must stay 0,
   1 and 2. */
static const wchar_t* const digest_names[3] = {
  BCRYPT_SHA1_ALGORITHM, BCRYPT_SHA256_ALGORITHM, BCRYPT_SHA512_ALGORITHM};
static const int digest_sizes[3] = {20, 32, 64};

/* Nulls each handle after closing it, so a half-finished open can be closed too and later calls
   see the providers as closed. */
static void close_providers(void) {
  for (int i = 0; i < 3; ++i) {
    if (hmac_providers[i]) BCryptCloseAlgorithmProvider(hmac_providers[i], 0);
    hmac_providers[i] = NULL;
  }
  if (aes_provider) BCryptCloseAlgorithmProvider(aes_provider, 0);
  aes_provider = NULL;
}

/* Returns at the first failure with the handles opened so far still set; ll_cng_open then closes
   them. */
static int open_providers(void) {
  for (int i = 0; i < 3; ++i) {
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&hmac_providers[i], digest_names[i], NULL,
                                                    BCRYPT_ALG_HANDLE_HMAC_FLAG)))
      return 1;
  }
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&aes_provider, BCRYPT_AES_ALGORITHM, NULL, 0)))
    return 1;
  const wchar_t* mode = BCRYPT_CHAIN_MODE_CBC;
  /* The property length is in bytes and includes the terminating wide null. */
  ULONG mode_bytes = (ULONG)((wcslen(mode) + 1) * sizeof(wchar_t));
  if (!BCRYPT_SUCCESS(BCryptSetProperty(aes_provider, BCRYPT_CHAINING_MODE, (PUCHAR)mode,
                                        mode_bytes, 0)))
    return 1;
  return 0;
}

int ll_cng_open(void) {
  int failed = 0;
  AcquireSRWLockExclusive(&open_lock);
  /* Only the first opener creates the providers; after a failure the count stays 0, so the next
     call tries again. */
  if (open_count == 0) {
    failed = open_providers();
    if (failed) close_providers();
  }
  if (!failed) ++open_count;
  ReleaseSRWLockExclusive(&open_lock);
  return failed;
}

void ll_cng_close(void) {
  AcquireSRWLockExclusive(&open_lock);
  /* An unmatched close at 0 does nothing; only the last matching close destroys the providers. */
  if (open_count > 0 && --open_count == 0) close_providers();
  ReleaseSRWLockExclusive(&open_lock);
}

static int known_digest(int digest) {
  return digest == LL_CNG_SHA1 || digest == LL_CNG_SHA256 || digest == LL_CNG_SHA512;
}

/* For example, LL_CNG_SHA256 (1) gives 32 bytes, while 3 gives 0 and indexes nothing. */
int ll_cng_digest_size(int digest) {
  return known_digest(digest) ? digest_sizes[digest] : 0;
}

BCRYPT_ALG_HANDLE ll_cng_hmac_provider(int digest) {
  return known_digest(digest) ? hmac_providers[digest] : NULL;
}

BCRYPT_ALG_HANDLE ll_cng_aes_provider(void) { return aes_provider; }

int ll_cng_hmac_arguments_valid(int digest, const unsigned char* key, int key_size,
                                const unsigned char* in, int in_size,
                                const unsigned char* in2, int in2_size) {
  /* Also fails while the providers are closed; a null pointer is accepted only with a size of 0. */
  return known_digest(digest) && hmac_providers[digest] && key_size >= 0 && in_size >= 0 &&
         in2_size >= 0 && (key != NULL || key_size == 0) && (in != NULL || in_size == 0) &&
         (in2 != NULL || in2_size == 0);
}

int ll_cng_hash_pieces(BCRYPT_HASH_HANDLE hash, int digest, const unsigned char* in, int in_size,
                       const unsigned char* in2, int in2_size, unsigned char* out) {
  NTSTATUS status = 0;
  /* Empty pieces are skipped, and status 0 counts as success, so with both pieces empty the HMAC
     of the empty message is finished. */
  if (in_size > 0) status = BCryptHashData(hash, (PUCHAR)in, (ULONG)in_size, 0);
  if (BCRYPT_SUCCESS(status) && in2_size > 0)
    status = BCryptHashData(hash, (PUCHAR)in2, (ULONG)in2_size, 0);
  if (BCRYPT_SUCCESS(status))
    status = BCryptFinishHash(hash, out, (ULONG)digest_sizes[digest], 0);
  return BCRYPT_SUCCESS(status) ? 0 : 1;
}

int ll_cng_hmac(int digest, const unsigned char* key, int key_size,
                const unsigned char* in, int in_size,
                const unsigned char* in2, int in2_size, unsigned char* out) {
  if (!ll_cng_hmac_arguments_valid(digest, key, key_size, in, in_size, in2, in2_size)) return 1;
  BCRYPT_HASH_HANDLE hash = NULL;
  /* A null object buffer lets CNG allocate (and later free) the hash state. */
  if (!BCRYPT_SUCCESS(BCryptCreateHash(hmac_providers[digest], &hash, NULL, 0, (PUCHAR)key,
                                       (ULONG)key_size, 0)))
    return 1;
  int failed = ll_cng_hash_pieces(hash, digest, in, in_size, in2, in2_size, out);
  BCryptDestroyHash(hash);
  return failed;
}

int ll_cng_pbkdf2(int digest, const unsigned char* password, int password_size,
                  const unsigned char* salt, int salt_size, int iterations,
                  unsigned char* out, int out_size) {
  /* Password and salt pointers are not checked here; only the digest, an open provider and the
     sizes are. */
  if (!known_digest(digest) || !hmac_providers[digest] || password_size < 0 || salt_size < 0 ||
      iterations < 1 || out_size < 1)
    return 1;
  NTSTATUS status = BCryptDeriveKeyPBKDF2(hmac_providers[digest], (PUCHAR)password,
                                          (ULONG)password_size, (PUCHAR)salt, (ULONG)salt_size,
                                          (ULONGLONG)iterations, out, (ULONG)out_size, 0);
  return BCRYPT_SUCCESS(status) ? 0 : 1;
}

int ll_cng_cbc(BCRYPT_KEY_HANDLE key, int encrypt, const unsigned char* iv,
               const unsigned char* in, int size, unsigned char* out) {
  /* CNG advances the IV it is given; the caller's stays as it was. */
  unsigned char chain[LL_CNG_AES_BLOCK_SIZE];
  /* CNG overwrites the IV buffer with the last block, so it works on this copy. */
  memcpy(chain, iv, sizeof chain);
  ULONG written = 0;
  NTSTATUS status = encrypt
      ? BCryptEncrypt(key, (PUCHAR)in, (ULONG)size, NULL, chain, sizeof chain, out, (ULONG)size,
                      &written, 0)
      : BCryptDecrypt(key, (PUCHAR)in, (ULONG)size, NULL, chain, sizeof chain, out, (ULONG)size,
                      &written, 0);
  SecureZeroMemory(chain, sizeof chain);
  /* Without padding the output must be exactly as long as the input; any other count is a failure. */
  return BCRYPT_SUCCESS(status) && written == (ULONG)size ? 0 : 1;
}

int ll_cng_aes256_cbc(int encrypt, const unsigned char* key,
                      const unsigned char* iv, const unsigned char* in,
                      int size, unsigned char* out) {
  /* For example, 4096 bytes (256 blocks) pass, 4100 fail; 0 succeeds without making a key. */
  if (!aes_provider || size < 0 || size % LL_CNG_AES_BLOCK_SIZE != 0) return 1;
  if (size == 0) return 0;
  BCRYPT_KEY_HANDLE key_handle = NULL;
  /* A new key object, and so a new key schedule, on every call; it is destroyed right after use. */
  if (!BCRYPT_SUCCESS(BCryptGenerateSymmetricKey(aes_provider, &key_handle, NULL, 0, (PUCHAR)key,
                                                 LL_CNG_AES_KEY_SIZE, 0)))
    return 1;
  int failed = ll_cng_cbc(key_handle, encrypt, iv, in, size, out);
  BCryptDestroyKey(key_handle);
  return failed;
}

int ll_cng_random(void* out, int size) {
  if (size < 0) return 1;
  if (size == 0) return 0;
  /* No algorithm handle is needed with the system-preferred generator, so this works even while
     the providers are closed. */
  NTSTATUS status = BCryptGenRandom(NULL, (PUCHAR)out, (ULONG)size,
                                    BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  return BCRYPT_SUCCESS(status) ? 0 : 1;
}
