/* The kept CNG objects of one codec (CngContext.h). */
#include "CngContext.h"

#include <stdlib.h>
#include <string.h>

#include "CngCrypto.h"
#include "CngShared.h"

struct ll_cng_context {
  int flags;
  long objects_made;
  /* The AES key object, the key it was made from and the IV of its last call. */
  BCRYPT_KEY_HANDLE aes;
  unsigned char aes_key[LL_CNG_AES_KEY_SIZE];
  unsigned char aes_last_iv[LL_CNG_AES_BLOCK_SIZE];
  /* The keyed HMAC object (reusable, or the original each HMAC copies), its
   * digest and the key it was made from. */
  BCRYPT_HASH_HANDLE hmac;
  int hmac_reusable;
  int hmac_digest;
  unsigned char* hmac_key;
  int hmac_key_size;
};

static void drop_aes(ll_cng_context* context) {
  if (context->aes) BCryptDestroyKey(context->aes);
  context->aes = NULL;
  SecureZeroMemory(context->aes_key, sizeof context->aes_key);
  SecureZeroMemory(context->aes_last_iv, sizeof context->aes_last_iv);
}

static void drop_hmac(ll_cng_context* context) {
  if (context->hmac) BCryptDestroyHash(context->hmac);
  context->hmac = NULL;
  context->hmac_reusable = 0;
  if (context->hmac_key) {
    SecureZeroMemory(context->hmac_key, (SIZE_T)context->hmac_key_size);
    free(context->hmac_key);
  }
  context->hmac_key = NULL;
  context->hmac_key_size = 0;
}

int ll_cng_context_new(int flags, ll_cng_context** out) {
  *out = NULL;
  if (flags & ~LL_CNG_COPY_HMAC) return 1;
  ll_cng_context* context = (ll_cng_context*)calloc(1, sizeof *context);
  if (!context) return 1;
  context->flags = flags;
  *out = context;
  return 0;
}

void ll_cng_context_free(ll_cng_context* context) {
  if (!context) return;
  drop_aes(context);
  drop_hmac(context);
  free(context);
}

long ll_cng_context_objects_made(const ll_cng_context* context) {
  return context ? context->objects_made : 0;
}

int ll_cng_context_reuses_hmac(const ll_cng_context* context) {
  return context && context->hmac && context->hmac_reusable;
}

static int holds_hmac_for(const ll_cng_context* context, int digest, const unsigned char* key,
                          int key_size) {
  return context->hmac && context->hmac_digest == digest && context->hmac_key_size == key_size &&
         (key_size == 0 || memcmp(context->hmac_key, key, (size_t)key_size) == 0);
}

static int make_hmac(ll_cng_context* context, int digest, const unsigned char* key,
                     int key_size) {
  drop_hmac(context);
  unsigned char* kept = (unsigned char*)malloc(key_size > 0 ? (size_t)key_size : 1);
  if (!kept) return 1;
  BCRYPT_ALG_HANDLE provider = ll_cng_hmac_provider(digest);
  BCRYPT_HASH_HANDLE hash = NULL;
  int reusable = 0;
  /* Systems before Windows 8 refuse the flag: then the keyed object is copied per use. */
  if (!(context->flags & LL_CNG_COPY_HMAC) &&
      BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, NULL, 0, (PUCHAR)key, (ULONG)key_size,
                                      BCRYPT_HASH_REUSABLE_FLAG))) {
    reusable = 1;
  } else if (!BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, NULL, 0, (PUCHAR)key,
                                               (ULONG)key_size, 0))) {
    free(kept);
    return 1;
  }
  if (key_size > 0) memcpy(kept, key, (size_t)key_size);
  context->hmac = hash;
  context->hmac_reusable = reusable;
  context->hmac_digest = digest;
  context->hmac_key = kept;
  context->hmac_key_size = key_size;
  ++context->objects_made;
  return 0;
}

int ll_cng_context_hmac(ll_cng_context* context, int digest, const unsigned char* key,
                        int key_size, const unsigned char* in, int in_size,
                        const unsigned char* in2, int in2_size, unsigned char* out) {
  if (!context || !ll_cng_hmac_arguments_valid(digest, key, key_size, in, in_size, in2, in2_size))
    return 1;
  if (!holds_hmac_for(context, digest, key, key_size) &&
      make_hmac(context, digest, key, key_size) != 0)
    return 1;
  if (context->hmac_reusable) {
    /* Finishing returns the object to its keyed start; after a failure
     * part-way it may hold part of a message, so it is made again. */
    int failed = ll_cng_hash_pieces(context->hmac, digest, in, in_size, in2, in2_size, out);
    if (failed) drop_hmac(context);
    return failed;
  }
  BCRYPT_HASH_HANDLE copy = NULL;
  if (!BCRYPT_SUCCESS(BCryptDuplicateHash(context->hmac, &copy, NULL, 0, 0))) return 1;
  int failed = ll_cng_hash_pieces(copy, digest, in, in_size, in2, in2_size, out);
  BCryptDestroyHash(copy);
  return failed;
}

/* Wine (8.0) restarts a key object's chain at the IV it is given only when
 * that IV differs from the one of the key's last call: given the same IV
 * again, as when a page is read twice in a row, it would go on from where
 * the last call ended. One block under another IV first makes the next call
 * start afresh; Windows starts every call at its IV anyway. */
static int restart_chain(ll_cng_context* context) {
  unsigned char other_iv[LL_CNG_AES_BLOCK_SIZE];
  memcpy(other_iv, context->aes_last_iv, sizeof other_iv);
  other_iv[0] ^= 1;
  unsigned char block[LL_CNG_AES_BLOCK_SIZE] = {0};
  int failed = ll_cng_cbc(context->aes, 1, other_iv, block, sizeof block, block);
  SecureZeroMemory(block, sizeof block);
  return failed;
}

int ll_cng_context_aes256_cbc(ll_cng_context* context, int encrypt, const unsigned char* key,
                              const unsigned char* iv, const unsigned char* in, int size,
                              unsigned char* out) {
  if (!context || !ll_cng_aes_provider() || size < 0 || size % LL_CNG_AES_BLOCK_SIZE != 0)
    return 1;
  if (size == 0) return 0;
  if (!context->aes || memcmp(context->aes_key, key, sizeof context->aes_key) != 0) {
    drop_aes(context);
    BCRYPT_KEY_HANDLE made = NULL;
    if (!BCRYPT_SUCCESS(BCryptGenerateSymmetricKey(ll_cng_aes_provider(), &made, NULL, 0,
                                                   (PUCHAR)key, LL_CNG_AES_KEY_SIZE, 0)))
      return 1;
    context->aes = made;
    memcpy(context->aes_key, key, sizeof context->aes_key);
    ++context->objects_made;
  } else if (memcmp(context->aes_last_iv, iv, sizeof context->aes_last_iv) == 0 &&
             restart_chain(context) != 0) {
    drop_aes(context);
    return 1;
  }
  /* Each call starts its chain at its own IV. A key object whose call
   * failed is not trusted again. */
  int failed = ll_cng_cbc(context->aes, encrypt, iv, in, size, out);
  memcpy(context->aes_last_iv, iv, sizeof context->aes_last_iv);
  if (failed) drop_aes(context);
  return failed;
}
