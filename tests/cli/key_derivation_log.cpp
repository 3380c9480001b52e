// Preloaded into the program by the key derivation test: every PBKDF2 call
// SQLCipher makes appends one line to the file LEDGERLINE_KDF_LOG names, the
// salt it was given in hex. A file's key is derived with the file's own salt
// (its first 16 bytes), so the lines with that salt are its derivations.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using Pbkdf2Sha1 = int (*)(const char*, int, const unsigned char*, int, int, int, unsigned char*);
using Pbkdf2 = int (*)(const char*, int, const unsigned char*, int, int, const void*, int, unsigned char*);

// One derivation may call the other entry inside the crypto library: only
// the outer call is logged.
thread_local bool insideDerivation = false;

void LogSalt(const unsigned char* salt, int length) {
  const char* path = std::getenv("LEDGERLINE_KDF_LOG");
  if (path == nullptr || salt == nullptr || length <= 0 || length > 64) return;
  static const char kHex[] = "0123456789abcdef";
  char line[130];
  int n = 0;
  for (int i = 0; i < length; ++i) {
    line[n++] = kHex[salt[i] >> 4];
    line[n++] = kHex[salt[i] & 15];
  }
  line[n++] = '\n';
  // One write per line on an appending descriptor: lines from threads stay whole.
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // A short write leaves a line the test does not recognise, and it fails.
  const ssize_t written = write(fd, line, static_cast<size_t>(n));
  static_cast<void>(written);
  close(fd);
}

class Derivation {
 public:
  Derivation(const unsigned char* salt, int length) : outer_(!insideDerivation) {
    if (outer_) LogSalt(salt, length);
    insideDerivation = true;
  }
  ~Derivation() {
    if (outer_) insideDerivation = false;
  }
  Derivation(const Derivation&) = delete;
  Derivation& operator=(const Derivation&) = delete;

 private:
  bool outer_;
};

}  // namespace

// Seen by the dynamic linker whatever the build's default visibility.
#define LOGGED_ENTRY extern "C" __attribute__((visibility("default")))

LOGGED_ENTRY int PKCS5_PBKDF2_HMAC_SHA1(const char* pass, int passLength, const unsigned char* salt, int saltLength,
                                        int rounds, int keyLength, unsigned char* out) {
  const auto next = reinterpret_cast<Pbkdf2Sha1>(dlsym(RTLD_NEXT, "PKCS5_PBKDF2_HMAC_SHA1"));
  const Derivation derivation(salt, saltLength);
  return next != nullptr ? next(pass, passLength, salt, saltLength, rounds, keyLength, out) : 0;
}

LOGGED_ENTRY int PKCS5_PBKDF2_HMAC(const char* pass, int passLength, const unsigned char* salt, int saltLength,
                                   int rounds, const void* digest, int keyLength, unsigned char* out) {
  const auto next = reinterpret_cast<Pbkdf2>(dlsym(RTLD_NEXT, "PKCS5_PBKDF2_HMAC"));
  const Derivation derivation(salt, saltLength);
  return next != nullptr ? next(pass, passLength, salt, saltLength, rounds, digest, keyLength, out) : 0;
}
