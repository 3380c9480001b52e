/* What the one-shot primitives (CngCrypto.c) and the kept objects of a
 * context (CngContext.c) share: the open providers and the work done with an
 * object once it exists. Internal to this folder; callers use CngCrypto.h and
 * CngContext.h. */
#ifndef LL_CNG_SHARED_H
#define LL_CNG_SHARED_H

#include <windows.h>
#include <bcrypt.h>

/* The provider of a digest's HMAC (null for an unknown digest or while the
 * providers are closed), and the AES provider in CBC mode. */
BCRYPT_ALG_HANDLE ll_cng_hmac_provider(int digest);
BCRYPT_ALG_HANDLE ll_cng_aes_provider(void);

/* Nonzero when an HMAC with these arguments can be computed now. */
int ll_cng_hmac_arguments_valid(int digest, const unsigned char* key, int key_size,
                                const unsigned char* in, int in_size,
                                const unsigned char* in2, int in2_size);

/* Feeds in and in2 to a keyed HMAC object and finishes it into out. */
int ll_cng_hash_pieces(BCRYPT_HASH_HANDLE hash, int digest, const unsigned char* in, int in_size,
                       const unsigned char* in2, int in2_size, unsigned char* out);

/* AES-CBC with a key object over size bytes (whole blocks, more than 0),
 * starting the chain at iv, which is not changed. */
int ll_cng_cbc(BCRYPT_KEY_HANDLE key, int encrypt, const unsigned char* iv,
               const unsigned char* in, int size, unsigned char* out);

#endif
