// The CNG primitives under the database codec, against published
// known-answer vectors: PBKDF2 (RFC 6070, RFC 7914), HMAC (RFC 2202,
// RFC 4231) and AES-256-CBC (NIST SP 800-38A). HMAC and AES are checked each
// way the codec can take them: with one-shot objects, and with the kept
// objects of a context that lives through all the cases of a test (so that
// every case changes its key), its HMAC object reusable or copied.
#include "CngContext.h"
#include "CngCrypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CngTestBytes.h"

namespace {

using namespace cng_test;

// One way to HMAC and AES: a context's kept objects, or one-shot (null).
struct Way {
  // The label that SCOPED_TRACE shows, so a failure names the way that produced it.
  const char* name;
  // Not owned here: the fixture makes and frees the contexts, and a null value sends every call to
  // the one-shot functions.
  ll_cng_context* context;

  // The data goes in two pieces, in and in2. Callers with a single piece pass null and 0 for the
  // second. The key's length comes from Size(key) as an int.
  int Hmac(int digest, const Bytes& key, const unsigned char* in, int in_size,
           const unsigned char* in2, int in2_size, unsigned char* out) const {
    return context ? ll_cng_context_hmac(context, digest, key.data(), Size(key), in, in_size, in2,
                                         in2_size, out)
                   : ll_cng_hmac(digest, key.data(), Size(key), in, in_size, in2, in2_size, out);
  }
  // The key goes by pointer alone, with no length, so each caller here passes 32 bytes (kAesKey
  // decodes to 64 hex digits / 2).
  int Aes(int encrypt, const Bytes& key, const unsigned char* iv, const unsigned char* in,
          int size, unsigned char* out) const {
    return context ? ll_cng_context_aes256_cbc(context, encrypt, key.data(), iv, in, size, out)
                   : ll_cng_aes256_cbc(encrypt, key.data(), iv, in, size, out);
  }
};

// Opens the providers and makes two contexts, one per HMAC flag. Both contexts live through every
// case of a test, so consecutive cases change keys under the same kept objects.
class CngCrypto : public testing::Test {
 protected:
  void SetUp() override {
    // If an assertion here fails, TearDown still runs with the remaining pointers null. The
    // context test shows that ll_cng_context_free accepts null.
    ASSERT_EQ(ll_cng_open(), 0);
    ASSERT_EQ(ll_cng_context_new(0, &reusing_), 0);
    ASSERT_EQ(ll_cng_context_new(LL_CNG_COPY_HMAC, &copying_), 0);
  }
  // Both contexts are freed before the providers they were made under are closed.
  void TearDown() override {
    ll_cng_context_free(reusing_);
    ll_cng_context_free(copying_);
    ll_cng_close();
  }
  // One-shot comes first and then the two contexts. Every test loops over all three, so the same
  // vector checks each way.
  std::vector<Way> Ways() const {
    return {{"one-shot", nullptr}, {"kept, HMAC reusable", reusing_}, {"kept, HMAC copied", copying_}};
  }

 private:
  ll_cng_context* reusing_ = nullptr;
  ll_cng_context* copying_ = nullptr;
};

// expected is lowercase hex as ToHex writes it, and its length sets how many bytes are derived.
struct Pbkdf2Case {
  const char* source;
  int digest;
  Bytes password;
  Bytes salt;
  int iterations;
  std::string expected;
};

TEST_F(CngCrypto, Pbkdf2MatchesPublishedVectors) {
  // Case 6 builds its password and salt from braces because they contain zero bytes. Text, which
  // is given a std::string from a C literal, would stop at the first zero.
  const Pbkdf2Case cases[] = {
      {"RFC 6070 case 1", LL_CNG_SHA1, Text("password"), Text("salt"), 1,
       "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
      {"RFC 6070 case 2", LL_CNG_SHA1, Text("password"), Text("salt"), 2,
       "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
      {"RFC 6070 case 3", LL_CNG_SHA1, Text("password"), Text("salt"), 4096,
       "4b007901b765489abead49d926f721d065a429c1"},
      {"RFC 6070 case 5", LL_CNG_SHA1, Text("passwordPASSWORDpassword"),
       Text("saltSALTsaltSALTsaltSALTsaltSALTsalt"), 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {"RFC 6070 case 6", LL_CNG_SHA1, Bytes{'p', 'a', 's', 's', 0, 'w', 'o', 'r', 'd'},
       Bytes{'s', 'a', 0, 'l', 't'}, 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
      {"RFC 7914 section 11, first", LL_CNG_SHA256, Text("passwd"), Text("salt"), 1,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"RFC 7914 section 11, second", LL_CNG_SHA256, Text("Password"), Text("NaCl"), 80000,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
  };
  for (const Pbkdf2Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Half the hex length: 40 digits give 20 bytes, and case 5's 50 digits give 25 bytes, more
    // than one SHA-1 output. The section 11 vectors' 128 digits give 64 bytes, twice SHA-256's 32.
    Bytes derived(c.expected.size() / 2);
    ASSERT_EQ(ll_cng_pbkdf2(c.digest, c.password.data(), Size(c.password), c.salt.data(),
                            Size(c.salt), c.iterations, derived.data(), Size(derived)),
              0);
    EXPECT_EQ(ToHex(derived), c.expected);
  }
}

// Three refusals: zero iterations, digest 7 (not one of the three known), and an output size of 0.
TEST_F(CngCrypto, Pbkdf2RefusesWhatItCannotDerive) {
  Bytes out(20);
  const Bytes password = Text("password");
  const Bytes salt = Text("salt");
  EXPECT_NE(ll_cng_pbkdf2(LL_CNG_SHA1, password.data(), Size(password), salt.data(), Size(salt),
                          0, out.data(), Size(out)),
            0);
  EXPECT_NE(ll_cng_pbkdf2(7, password.data(), Size(password), salt.data(), Size(salt), 1,
                          out.data(), Size(out)),
            0);
  EXPECT_NE(ll_cng_pbkdf2(LL_CNG_SHA1, password.data(), Size(password), salt.data(), Size(salt),
                          1, out.data(), 0),
            0);
}

// One key and message checked under up to three digests.
struct HmacCase {
  const char* source;
  Bytes key;
  Bytes data;
  std::string sha1;    // RFC 2202; empty where it has no such case
  std::string sha256;  // RFC 4231
  std::string sha512;  // RFC 4231
  bool truncated;      // RFC 4231 case 5 publishes the first 128 bits only
};

TEST_F(CngCrypto, HmacMatchesPublishedVectors) {
  const HmacCase cases[] = {
      {"case 1", Repeat(0x0b, 20), Text("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
       "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
       "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854",
       false},
      {"case 2", Text("Jefe"), Text("what do ya want for nothing?"),
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
       "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
       "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737",
       false},
      {"case 3", Repeat(0xaa, 20), Repeat(0xdd, 50), "125d7342b9ac11cd91a39af48aa17b4f63f175d3",
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe",
       "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39"
       "bf3e848279a722c806b485a47e67c807b946a337bee8942674278859e13292fb",
       false},
      {"case 4", Counting(1, 25), Repeat(0xcd, 50), "4c9007f4026250c6bc8414f9bf50c86c2d7235da",
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b",
       "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3db"
       "a91ca5c11aa25eb4d679275cc5788063a5f19741120c4f2de2adebeb10a298dd",
       false},
      {"case 5", Repeat(0x0c, 20), Text("Test With Truncation"),
       "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04", "a3b6167473100ee06e0c796c2955552b",
       "415fad6271580a531d4179bc891d87a6", true},
      // The key longer than a block: RFC 2202 uses 80 bytes, RFC 4231 131.
      {"RFC 2202 case 6", Repeat(0xaa, 80),
       Text("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112", "", "", false},
      {"RFC 2202 case 7", Repeat(0xaa, 80),
       Text("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91", "", "", false},
      {"RFC 4231 case 6", Repeat(0xaa, 131),
       Text("Test Using Larger Than Block-Size Key - Hash Key First"), "",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54",
       "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
       "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598",
       false},
      {"RFC 4231 case 7", Repeat(0xaa, 131),
       Text("This is a test using a larger than block-size key and a larger than block-size "
            "data. The key needs to be hashed before being used by the HMAC algorithm."),
       "", "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2",
       "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944"
       "b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0446065c97440fa8c6a58",
       false},
  };
  // Each case lists its digests with their expected hex, and an empty string skips that pair.
  for (const HmacCase& c : cases) {
    const std::pair<int, std::string> expectations[] = {
        {LL_CNG_SHA1, c.sha1}, {LL_CNG_SHA256, c.sha256}, {LL_CNG_SHA512, c.sha512}};
    for (const auto& [digest, expected] : expectations) {
      if (expected.empty()) continue;
      for (const Way& way : Ways()) {
        SCOPED_TRACE(std::string(c.source) + ", digest " + std::to_string(digest) + ", " +
                     way.name);
        // Sized by ll_cng_digest_size: 20, 32 or 64 bytes for the three digests.
        Bytes mac(static_cast<size_t>(ll_cng_digest_size(digest)));
        ASSERT_EQ(way.Hmac(digest, c.key, c.data.data(), Size(c.data), nullptr, 0, mac.data()), 0);
        std::string hex = ToHex(mac);
        // Only the published prefix is compared. For case 5, 32 hex digits are kept out of
        // SHA-256's 64 and SHA-512's 128, while SHA-1's full 40 digits are left as they are.
        if (c.truncated) hex.resize(expected.size());
        EXPECT_EQ(hex, expected);
      }
    }
  }
}

// The codec authenticates a page as its bytes followed by the page number:
// two pieces must give the MAC of the whole, wherever the split falls.
TEST_F(CngCrypto, HmacOfTwoPiecesIsTheHmacOfTheirJoin) {
  // The same key and data as "case 2" above, so the expected MACs are that case's values.
  const Bytes key = Text("Jefe");
  const Bytes data = Text("what do ya want for nothing?");
  const std::pair<int, std::string> expectations[] = {
      {LL_CNG_SHA1, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {LL_CNG_SHA256, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"}};
  for (const auto& [digest, expected] : expectations) {
    // The data is 28 bytes long, so the splits are 1, 4, 24 and 27. They put one piece at one byte
    // and at four bytes, each on both sides.
    for (size_t split : {size_t{1}, size_t{4}, data.size() - 4, data.size() - 1}) {
      for (const Way& way : Ways()) {
        SCOPED_TRACE("digest " + std::to_string(digest) + ", split " + std::to_string(split) +
                     ", " + way.name);
        Bytes mac(static_cast<size_t>(ll_cng_digest_size(digest)));
        // The split tail goes in as in2, the slot where the codec passes the page number.
        ASSERT_EQ(way.Hmac(digest, key, data.data(), static_cast<int>(split), data.data() + split,
                           static_cast<int>(data.size() - split), mac.data()),
                  0);
        EXPECT_EQ(ToHex(mac), expected);
      }
    }
  }
}

// Unknown digests 3 and -1 report size 0, and each way refuses them for HMAC.
TEST_F(CngCrypto, DigestSizesAndUnknownDigests) {
  EXPECT_EQ(ll_cng_digest_size(LL_CNG_SHA1), 20);
  EXPECT_EQ(ll_cng_digest_size(LL_CNG_SHA256), 32);
  EXPECT_EQ(ll_cng_digest_size(LL_CNG_SHA512), 64);
  EXPECT_EQ(ll_cng_digest_size(3), 0);
  EXPECT_EQ(ll_cng_digest_size(-1), 0);
  const Bytes key = Text("Jefe");
  // 64 bytes, enough for the largest digest, so a refusal cannot come from a short buffer.
  Bytes mac(64);
  for (const Way& way : Ways()) {
    SCOPED_TRACE(way.name);
    EXPECT_NE(way.Hmac(3, key, key.data(), Size(key), nullptr, 0, mac.data()), 0);
    EXPECT_NE(way.Hmac(-1, key, key.data(), Size(key), nullptr, 0, mac.data()), 0);
    // Null data with a nonzero length is refused as well.
    EXPECT_NE(way.Hmac(LL_CNG_SHA1, key, nullptr, 4, nullptr, 0, mac.data()), 0);
  }
}

// NIST SP 800-38A F.2.5 (CBC-AES256.Encrypt) and F.2.6 (its decryption).
const char kAesKey[] = "603e01f07fb708a8cd9928c3910cfcdb4f14896a908d0f7920f142acd9071d5f";
const char kAesIv[] = "000102030405060708090a0b0c0d0e0f";
// 128 hex digits each: 64 bytes, which is four 16-byte blocks.
const char kAesPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char kAesCipher[] =
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";

TEST_F(CngCrypto, Aes256CbcMatchesNistVectorsBothWays) {
  const Bytes key = FromHex(kAesKey);
  const Bytes iv = FromHex(kAesIv);
  const struct {
    int encrypt;
    const char* in;
    const char* out;
  } cases[] = {{1, kAesPlain, kAesCipher}, {0, kAesCipher, kAesPlain}};
  for (const auto& c : cases) {
    for (const Way& way : Ways()) {
      SCOPED_TRACE(std::string(c.encrypt ? "encrypt (F.2.5)" : "decrypt (F.2.6)") + ", " +
                   way.name);
      const Bytes in = FromHex(c.in);
      Bytes out(in.size());
      // The call gets a copy of the IV, so any write to it shows up as a difference from iv.
      Bytes iv_copy = iv;
      ASSERT_EQ(way.Aes(c.encrypt, key, iv_copy.data(), in.data(), Size(in), out.data()), 0);
      EXPECT_EQ(ToHex(out), c.out);
      EXPECT_EQ(iv_copy, iv) << "the caller's IV must not change";
      // In place, as a codec may call it.
      Bytes buffer = in;
      // The same buffer serves as input and output.
      ASSERT_EQ(way.Aes(c.encrypt, key, iv.data(), buffer.data(), Size(buffer), buffer.data()),
                0);
      EXPECT_EQ(ToHex(buffer), c.out);
    }
  }
}

// Each call starts a fresh chain at its own IV: the vector's last two
// blocks, chained from the second ciphertext block, give its last two.
TEST_F(CngCrypto, Aes256CbcChainsFromTheGivenIvOnly) {
  const Bytes key = FromHex(kAesKey);
  const Bytes plain = FromHex(kAesPlain);
  const Bytes cipher = FromHex(kAesCipher);
  // Ciphertext bytes 16 to 31, the block that chains into plaintext bytes 32 to 63.
  const Bytes second_block(cipher.begin() + 16, cipher.begin() + 32);
  const Bytes iv = FromHex(kAesIv);
  for (const Way& way : Ways()) {
    SCOPED_TRACE(way.name);
    Bytes out(64);
    // The whole vector first: a kept key object must not carry its chain on.
    ASSERT_EQ(way.Aes(1, key, iv.data(), plain.data(), Size(plain), out.data()), 0);
    // Resized to 32 zero bytes, so the comparison below also checks the length of the output.
    out.assign(32, 0);
    // A kept key object has just ended its chain at the vector's last ciphertext block. Starting
    // from second_block instead, the output matches ciphertext bytes 32 to 63 only if the given IV
    // is the one used.
    ASSERT_EQ(way.Aes(1, key, second_block.data(), plain.data() + 32, 32, out.data()), 0);
    EXPECT_EQ(out, Bytes(cipher.begin() + 32, cipher.end()));
  }
}

TEST_F(CngCrypto, Aes256CbcTakesWholeBlocksOnly) {
  const Bytes key = FromHex(kAesKey);
  const Bytes iv = FromHex(kAesIv);
  const Bytes plain = FromHex(kAesPlain);
  Bytes out(plain.size());
  for (const Way& way : Ways()) {
    SCOPED_TRACE(way.name);
    // 15 and 33 are not multiples of 16, and -16 is negative: all three are refused. A size of 0
    // is accepted and writes nothing.
    EXPECT_NE(way.Aes(1, key, iv.data(), plain.data(), 15, out.data()), 0);
    EXPECT_NE(way.Aes(1, key, iv.data(), plain.data(), 33, out.data()), 0);
    EXPECT_NE(way.Aes(1, key, iv.data(), plain.data(), -16, out.data()), 0);
    EXPECT_EQ(way.Aes(1, key, iv.data(), plain.data(), 0, out.data()), 0);
  }
}

TEST_F(CngCrypto, RandomBytesDifferEachTime) {
  Bytes first(32), second(32);
  ASSERT_EQ(ll_cng_random(first.data(), Size(first)), 0);
  ASSERT_EQ(ll_cng_random(second.data(), Size(second)), 0);
  // Two 32-byte draws must differ, and the first must not be all zeros.
  EXPECT_NE(first, second);
  EXPECT_NE(first, Bytes(32, 0));
  // A count of 0 succeeds, while a negative count is refused.
  EXPECT_EQ(ll_cng_random(first.data(), 0), 0);
  EXPECT_NE(ll_cng_random(first.data(), -1), 0);
}

// The providers are counted: a close that leaves one open keeps them usable,
// and the last close ends them.
TEST(CngCryptoLifetime, OpenIsCountedAndTheLastCloseEndsIt) {
  // A plain TEST, so no fixture holds an open count that would keep the providers alive past the
  // second close.
  const Bytes key = Text("Jefe");
  const Bytes data = Text("what do ya want for nothing?");
  Bytes mac(20);
  ASSERT_EQ(ll_cng_open(), 0);
  ASSERT_EQ(ll_cng_open(), 0);
  // One open remains, so the HMAC below still succeeds.
  ll_cng_close();
  EXPECT_EQ(ll_cng_hmac(LL_CNG_SHA1, key.data(), Size(key), data.data(), Size(data), nullptr, 0,
                        mac.data()),
            0);
  // The last close ends the providers, and HMAC then returns nonzero.
  ll_cng_close();
  EXPECT_NE(ll_cng_hmac(LL_CNG_SHA1, key.data(), Size(key), data.data(), Size(data), nullptr, 0,
                        mac.data()),
            0);
}

}  // namespace
