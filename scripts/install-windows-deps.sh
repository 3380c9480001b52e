#!/usr/bin/env bash
# Installs what the Windows cross build and its tests under wine need, from
# Debian's packages, when missing: the mingw-w64 cross compiler (posix
# threads), wine (64-bit), Xvfb for tests that open windows, GoogleTest's
# sources to build with the cross compiler, the JSON library's headers
# (header-only, the Linux package serves both builds), npm for the pinned
# database sources, and ImageMagick to take a screenshot of a window. Of
# wine's recommended packages only two are needed: GnuTLS, which carries
# wine's AES (bcrypt), and wine's own fonts (the caption buttons' glyphs).
set -euo pipefail
packages=(cmake ccache make g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
          wine wine64 libgnutls30 fonts-wine xvfb xauth googletest imagemagick x11-utils sqlcipher nlohmann-json3-dev)
# npm may come with a nodejs of another origin; only install Debian's when none is there.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=900 update -qq
  apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi
