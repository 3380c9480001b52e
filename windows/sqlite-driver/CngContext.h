/* The CNG objects one database's codec keeps from page to page: an AES key
 * object and a keyed HMAC object, each made when its key first comes and
 * made again only when the key (or the HMAC's digest) changes, so that a page
 * costs no key schedule and no object set-up. The results are those of the
 * one-shot calls in CngCrypto.h with the same arguments.
 *
 * A context is used by one thread at a time (the codec calls it under its
 * connection's mutex); ll_cng_open must be in effect while it makes objects
 * and until it is freed. Every call returns 0 on success, nonzero on failure;
 * a failed call leaves the context usable. */
#ifndef LL_CNG_CONTEXT_H
#define LL_CNG_CONTEXT_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ll_cng_context ll_cng_context;

/* How the keyed HMAC object is used again. By default one reusable object
 * (BCRYPT_HASH_REUSABLE_FLAG) where the system has it, otherwise copies of
 * the keyed object (BCryptDuplicateHash), one per HMAC; LL_CNG_COPY_HMAC
 * takes the copies everywhere (tests run that way too). */
enum { LL_CNG_COPY_HMAC = 1 };

/* A new context without objects into *out; flags: 0 or LL_CNG_COPY_HMAC. */
int ll_cng_context_new(int flags, ll_cng_context** out);

/* Destroys the context's objects, wipes the keys it kept and frees it.
 * A null context is ignored. */
void ll_cng_context_free(ll_cng_context* context);

/* As ll_cng_hmac, with the context's HMAC object for this digest and key. */
int ll_cng_context_hmac(ll_cng_context* context, int digest, const unsigned char* key,
                        int key_size, const unsigned char* in, int in_size,
                        const unsigned char* in2, int in2_size, unsigned char* out);

/* As ll_cng_aes256_cbc, with the context's AES key object for this key. */
int ll_cng_context_aes256_cbc(ll_cng_context* context, int encrypt, const unsigned char* key,
                              const unsigned char* iv, const unsigned char* in, int size,
                              unsigned char* out);

/* Key objects (AES keys and keyed HMAC objects) the context has made so far:
 * one per key change, none per page. */
long ll_cng_context_objects_made(const ll_cng_context* context);

/* Nonzero when the HMAC object is one reusable object rather than copied. */
int ll_cng_context_reuses_hmac(const ll_cng_context* context);

#ifdef __cplusplus
}
#endif

#endif
