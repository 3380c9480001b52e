/* The cryptography the database codec needs, done by Windows CNG (bcrypt.dll):
 * HMAC and PBKDF2 over SHA-1/256/512, AES-256-CBC without padding, and the
 * system's random bytes. Every call returns 0 on success, nonzero on failure. */
#ifndef LL_CNG_CRYPTO_H
#define LL_CNG_CRYPTO_H

#ifdef __cplusplus
extern "C" {
#endif

/* The codec's own numbering of its digests (HMAC and PBKDF2 share it). */
typedef enum {
  LL_CNG_SHA1 = 0,
  LL_CNG_SHA256 = 1,
  LL_CNG_SHA512 = 2
} ll_cng_digest;

enum { LL_CNG_AES_KEY_SIZE = 32, LL_CNG_AES_BLOCK_SIZE = 16 };

/* Opens the algorithm providers once per process; later calls only count.
 * Each successful open is matched by one ll_cng_close. */
int ll_cng_open(void);
void ll_cng_close(void);

/* Bytes of the digest, 0 for an unknown one. */
int ll_cng_digest_size(int digest);

/* HMAC of in followed by in2 (in2 may be null) under key; out receives
 * ll_cng_digest_size(digest) bytes. */
int ll_cng_hmac(int digest, const unsigned char* key, int key_size,
                const unsigned char* in, int in_size,
                const unsigned char* in2, int in2_size, unsigned char* out);

/* PBKDF2 with HMAC over the digest: out_size bytes derived from password and
 * salt in the given number of iterations (at least 1). */
int ll_cng_pbkdf2(int digest, const unsigned char* password, int password_size,
                  const unsigned char* salt, int salt_size, int iterations,
                  unsigned char* out, int out_size);

/* AES-256 in CBC mode over whole blocks, no padding; iv is not changed.
 * encrypt: nonzero to encrypt, 0 to decrypt. in and out may be the same. */
int ll_cng_aes256_cbc(int encrypt, const unsigned char* key,
                      const unsigned char* iv, const unsigned char* in,
                      int size, unsigned char* out);

/* size bytes from the system's preferred random generator. */
int ll_cng_random(void* out, int size);

#ifdef __cplusplus
}
#endif

#endif
