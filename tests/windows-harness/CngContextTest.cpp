// The objects a codec's context keeps from page to page: many pages under
// one context give the bytes that fresh objects give, a key change makes new
// objects (the old key's are not used again), and a page costs no object.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "CngContext.h"
#include "CngCrypto.h"
#include "CngTestBytes.h"

namespace {

using namespace cng_test;

// The codec's page under the Linux build's settings: 1024 bytes, of which
// 976 are encrypted; the HMAC-SHA1 covers those and the 16-byte IV, then the
// page number.
constexpr int kEncrypted = 976;
constexpr int kAuthenticated = kEncrypted + LL_CNG_AES_BLOCK_SIZE;

class CngContext : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(ll_cng_open(), 0);
    ASSERT_EQ(ll_cng_context_new(GetParam(), &context_), 0);
  }
  void TearDown() override {
    ll_cng_context_free(context_);
    ll_cng_close();
  }

  ll_cng_context* context_ = nullptr;
};

Bytes RandomBytes(std::mt19937& random, size_t count) {
  Bytes bytes(count);
  for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(random() & 0xff);
  return bytes;
}

Bytes FreshAes(int encrypt, const Bytes& key, const Bytes& iv, const Bytes& in) {
  Bytes out(in.size());
  EXPECT_EQ(ll_cng_aes256_cbc(encrypt, key.data(), iv.data(), in.data(), Size(in), out.data()), 0);
  return out;
}

Bytes KeptAes(ll_cng_context* context, int encrypt, const Bytes& key, const Bytes& iv,
              const Bytes& in) {
  Bytes out(in.size());
  EXPECT_EQ(ll_cng_context_aes256_cbc(context, encrypt, key.data(), iv.data(), in.data(),
                                      Size(in), out.data()),
            0);
  return out;
}

Bytes FreshHmac(int digest, const Bytes& key, const Bytes& in, const Bytes& in2) {
  Bytes out(static_cast<size_t>(ll_cng_digest_size(digest)));
  EXPECT_EQ(ll_cng_hmac(digest, key.data(), Size(key), in.data(), Size(in), in2.data(),
                        Size(in2), out.data()),
            0);
  return out;
}

Bytes KeptHmac(ll_cng_context* context, int digest, const Bytes& key, const Bytes& in,
               const Bytes& in2) {
  Bytes out(static_cast<size_t>(ll_cng_digest_size(digest)));
  EXPECT_EQ(ll_cng_context_hmac(context, digest, key.data(), Size(key), in.data(), Size(in),
                                in2.data(), Size(in2), out.data()),
            0);
  return out;
}

Bytes PageNumber(unsigned number) {
  return Bytes{static_cast<unsigned char>(number), static_cast<unsigned char>(number >> 8),
               static_cast<unsigned char>(number >> 16), static_cast<unsigned char>(number >> 24)};
}

// Pages as the codec handles them, one after another under one key: each
// page encrypted, authenticated, checked and decrypted, some read twice in a
// row (the same IV again) and some whose IV is the last cipher block of the
// page before (the chain a kept key object could wrongly continue).
TEST_P(CngContext, ManyPagesGiveTheBytesOfFreshObjectsWithTwoObjectsInAll) {
  std::mt19937 random(20261213);
  const Bytes key = RandomBytes(random, LL_CNG_AES_KEY_SIZE);
  const Bytes hmac_key = RandomBytes(random, LL_CNG_AES_KEY_SIZE);
  Bytes previous_cipher(LL_CNG_AES_BLOCK_SIZE, 0);
  for (unsigned page = 1; page <= 600; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const Bytes plain = RandomBytes(random, kEncrypted);
    const Bytes iv = page % 7 == 0
                         ? Bytes(previous_cipher.end() - LL_CNG_AES_BLOCK_SIZE, previous_cipher.end())
                         : RandomBytes(random, LL_CNG_AES_BLOCK_SIZE);
    const Bytes cipher = KeptAes(context_, 1, key, iv, plain);
    ASSERT_EQ(cipher, FreshAes(1, key, iv, plain));
    Bytes authenticated = cipher;
    authenticated.insert(authenticated.end(), iv.begin(), iv.end());
    ASSERT_EQ(Size(authenticated), kAuthenticated);
    const Bytes number = PageNumber(page);
    const Bytes mac = KeptHmac(context_, LL_CNG_SHA1, hmac_key, authenticated, number);
    ASSERT_EQ(mac, FreshHmac(LL_CNG_SHA1, hmac_key, authenticated, number));
    for (int read = 0; read < (page % 5 == 0 ? 2 : 1); ++read) {
      ASSERT_EQ(KeptHmac(context_, LL_CNG_SHA1, hmac_key, authenticated, number), mac);
      ASSERT_EQ(KeptAes(context_, 0, key, iv, cipher), plain);
    }
    previous_cipher = cipher;
  }
  EXPECT_EQ(ll_cng_context_objects_made(context_), 2) << "one AES key, one HMAC object";
  if (GetParam() == LL_CNG_COPY_HMAC) {
    EXPECT_FALSE(ll_cng_context_reuses_hmac(context_));
  }
  std::printf("HMAC object %s\n", ll_cng_context_reuses_hmac(context_) ? "reusable" : "copied");
}

// A key change, step by step: the results are those of fresh objects under
// the new key, and a new object is made exactly when the key (or the HMAC's
// digest) differs from the one before.
TEST_P(CngContext, AKeyChangeMakesNewObjectsAndTheOldKeysAreNotUsedAgain) {
  const Bytes key_a = Counting(1, 32);
  Bytes key_b = key_a;
  key_b.back() ^= 0x80;  // differs in the last byte only
  const Bytes jefe = Text("Jefe");
  const Bytes jef = Text("Jef");      // the old key's first bytes
  const Bytes jefes = Text("Jefes");  // the old key and one byte more
  const Bytes empty;
  struct Step {
    const char* what;
    bool aes;
    int digest;
    const Bytes& key;
    bool new_object;
  };
  const Step steps[] = {
      {"AES, first key", true, 0, key_a, true},
      {"AES, same key", true, 0, key_a, false},
      {"AES, last byte changed", true, 0, key_b, true},
      {"AES, first key again", true, 0, key_a, true},
      {"HMAC-SHA1, first key", false, LL_CNG_SHA1, jefe, true},
      {"AES, unchanged beside it", true, 0, key_a, false},
      {"HMAC-SHA1, same key", false, LL_CNG_SHA1, jefe, false},
      {"HMAC-SHA256, same key", false, LL_CNG_SHA256, jefe, true},
      {"HMAC-SHA256, the key's first bytes", false, LL_CNG_SHA256, jef, true},
      {"HMAC-SHA256, one byte more", false, LL_CNG_SHA256, jefes, true},
      {"HMAC-SHA512, empty key", false, LL_CNG_SHA512, empty, true},
      {"HMAC-SHA512, empty key again", false, LL_CNG_SHA512, empty, false},
      {"HMAC-SHA1, first key again", false, LL_CNG_SHA1, jefe, true},
  };
  const Bytes iv = Counting(100, 115);
  const Bytes data = Text("what do ya want for nothing? Sixty-four bytes of it, in all.....");
  ASSERT_EQ(data.size() % LL_CNG_AES_BLOCK_SIZE, 0u);
  const Bytes number = PageNumber(7);
  long made = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.aes) {
      EXPECT_EQ(KeptAes(context_, 1, step.key, iv, data), FreshAes(1, step.key, iv, data));
      EXPECT_EQ(KeptAes(context_, 0, step.key, iv, data), FreshAes(0, step.key, iv, data));
    } else {
      EXPECT_EQ(KeptHmac(context_, step.digest, step.key, data, number),
                FreshHmac(step.digest, step.key, data, number));
    }
    if (step.new_object) ++made;
    EXPECT_EQ(ll_cng_context_objects_made(context_), made);
  }
}

// A refused call leaves the objects as they were; a call that needs no
// object makes none.
TEST_P(CngContext, RefusedCallsLeaveTheContextUsable) {
  const Bytes key = Counting(1, 32);
  const Bytes iv = Counting(100, 115);
  const Bytes data = Repeat(0x5a, 64);
  Bytes out(64);
  EXPECT_EQ(ll_cng_context_aes256_cbc(context_, 1, key.data(), iv.data(), data.data(), 0,
                                      out.data()),
            0);
  EXPECT_EQ(ll_cng_context_objects_made(context_), 0);
  const Bytes cipher = KeptAes(context_, 1, key, iv, data);
  EXPECT_NE(ll_cng_context_aes256_cbc(context_, 1, key.data(), iv.data(), data.data(), 15,
                                      out.data()),
            0);
  EXPECT_NE(ll_cng_context_hmac(context_, 3, key.data(), Size(key), data.data(), Size(data),
                                nullptr, 0, out.data()),
            0);
  EXPECT_NE(ll_cng_context_hmac(context_, LL_CNG_SHA1, nullptr, 4, data.data(), Size(data),
                                nullptr, 0, out.data()),
            0);
  EXPECT_EQ(KeptAes(context_, 1, key, iv, data), cipher);
  EXPECT_EQ(KeptHmac(context_, LL_CNG_SHA256, key, data, Bytes()),
            FreshHmac(LL_CNG_SHA256, key, data, Bytes()));
  EXPECT_EQ(ll_cng_context_objects_made(context_), 2);
}

INSTANTIATE_TEST_SUITE_P(HmacWays, CngContext, testing::Values(0, LL_CNG_COPY_HMAC),
                         [](const testing::TestParamInfo<int>& way) {
                           return std::string(way.param == 0 ? "Reusable" : "Copied");
                         });

TEST(CngContextLife, UnknownFlagsAreRefusedAndFreeTakesNull) {
  ll_cng_context* context = nullptr;
  EXPECT_NE(ll_cng_context_new(2, &context), 0);
  EXPECT_EQ(context, nullptr);
  ll_cng_context_free(nullptr);
}

}  // namespace
