/* The codec's crypto provider on Windows CNG: fills the provider structure
 * that the amalgamation asks for when it is built with
 * SQLCIPHER_CRYPTO_CUSTOM=ll_cng_provider_setup. This file is compiled inside
 * sqlite3_driver.c, after the amalgamation, whose provider structure and
 * result codes it needs; the cryptography itself is in CngCrypto.c, and the
 * objects each database keeps from page to page in CngContext.c. */
#include "CngContext.h"
#include "CngCrypto.h"

static int ll_cng_provider_init(void) {
  return ll_cng_open() == 0 ? SQLITE_OK : SQLITE_ERROR;
}

static void ll_cng_provider_shutdown(void) { ll_cng_close(); }

static const char* ll_cng_provider_name(void* ctx) {
  (void)ctx;
  return "cng";
}

static const char* ll_cng_provider_version(void* ctx) {
  (void)ctx;
  return "bcrypt";
}

/* The system's generator takes no outside entropy. */
static int ll_cng_provider_add_random(void* ctx, const void* buffer, int length) {
  (void)ctx;
  (void)buffer;
  (void)length;
  return SQLITE_OK;
}

static int ll_cng_provider_random(void* ctx, void* buffer, int length) {
  (void)ctx;
  return ll_cng_random(buffer, length) == 0 ? SQLITE_OK : SQLITE_ERROR;
}

/* Every page's HMAC and cipher go through the database's context, which
 * keeps its key objects until the key changes. */
static int ll_cng_provider_hmac(void* ctx, int algorithm, const unsigned char* hmac_key,
                                int key_sz, const unsigned char* in, int in_sz,
                                const unsigned char* in2, int in2_sz, unsigned char* out) {
  if (in == NULL) return SQLITE_ERROR;
  return ll_cng_context_hmac((ll_cng_context*)ctx, algorithm, hmac_key, key_sz, in, in_sz, in2,
                             in2 ? in2_sz : 0, out) == 0
             ? SQLITE_OK
             : SQLITE_ERROR;
}

static int ll_cng_provider_kdf(void* ctx, int algorithm, const unsigned char* pass, int pass_sz,
                               const unsigned char* salt, int salt_sz, int workfactor,
                               int key_sz, unsigned char* key) {
  (void)ctx;
  return ll_cng_pbkdf2(algorithm, pass, pass_sz, salt, salt_sz, workfactor, key, key_sz) == 0
             ? SQLITE_OK
             : SQLITE_ERROR;
}

static int ll_cng_provider_cipher(void* ctx, int mode, const unsigned char* key, int key_sz,
                                  const unsigned char* iv, const unsigned char* in, int in_sz,
                                  unsigned char* out) {
  if (key_sz != LL_CNG_AES_KEY_SIZE) return SQLITE_ERROR;
  return ll_cng_context_aes256_cbc((ll_cng_context*)ctx, mode == SQLCIPHER_ENCRYPT, key, iv, in,
                                   in_sz, out) == 0
             ? SQLITE_OK
             : SQLITE_ERROR;
}

static const char* ll_cng_provider_get_cipher(void* ctx) {
  (void)ctx;
  return "aes-256-cbc";
}

static int ll_cng_provider_key_size(void* ctx) {
  (void)ctx;
  return LL_CNG_AES_KEY_SIZE;
}

static int ll_cng_provider_block_size(void* ctx) {
  (void)ctx;
  return LL_CNG_AES_BLOCK_SIZE;
}

static int ll_cng_provider_hmac_size(void* ctx, int algorithm) {
  (void)ctx;
  return ll_cng_digest_size(algorithm);
}

/* One context per database (the codec makes it with the database's codec
 * and frees it with it). */
static int ll_cng_provider_ctx_init(void** ctx) {
  ll_cng_context* context = NULL;
  int failed = ll_cng_context_new(0, &context);
  *ctx = context;
  return failed ? SQLITE_NOMEM : SQLITE_OK;
}

static int ll_cng_provider_ctx_free(void** ctx) {
  ll_cng_context_free((ll_cng_context*)*ctx);
  *ctx = NULL;
  return SQLITE_OK;
}

static int ll_cng_provider_fips_status(void* ctx) {
  (void)ctx;
  return 0;
}

int ll_cng_provider_setup(sqlcipher_provider* p) {
  p->init = ll_cng_provider_init;
  p->shutdown = ll_cng_provider_shutdown;
  p->get_provider_name = ll_cng_provider_name;
  p->add_random = ll_cng_provider_add_random;
  p->random = ll_cng_provider_random;
  p->hmac = ll_cng_provider_hmac;
  p->kdf = ll_cng_provider_kdf;
  p->cipher = ll_cng_provider_cipher;
  p->get_cipher = ll_cng_provider_get_cipher;
  p->get_key_sz = ll_cng_provider_key_size;
  p->get_iv_sz = ll_cng_provider_block_size;
  p->get_block_sz = ll_cng_provider_block_size;
  p->get_hmac_sz = ll_cng_provider_hmac_size;
  p->ctx_init = ll_cng_provider_ctx_init;
  p->ctx_free = ll_cng_provider_ctx_free;
  p->fips_status = ll_cng_provider_fips_status;
  p->get_provider_version = ll_cng_provider_version;
  p->next = NULL;
  return SQLITE_OK;
}
