#!/usr/bin/env bash
# Authenticode signing of the Windows downloads. A build configured with a PKCS#12 file
# (a throw-away self-signed certificate made here, with a password of its own) signs
# the tarnwick.exe the downloads carry, the uninstaller and the installer; the password shows nowhere in the
# build's output or cache. The project's usual build (no certificate) signs nothing.
# signing_test.sh SOURCE-DIR WINDOWS-BUILD-DIR SCRATCH-DIR VERSION
set -u
here=$(cd "$(dirname "$0")" && pwd)
src=$1 plain=$2 version=$4
work=$3
rm -rf "$work"
. "$here/lib.sh"
name=tarnwick-$version-win64

# Unsigned without the setting.
unzip -p "$plain/$name.zip" "$name/tarnwick.exe" >"$work/plain.exe"
for f in "$work/plain.exe" "$plain/$name.exe"; do
  rm -f "$work/sig"  # osslsigncode writes no file that is there already
  ! osslsigncode extract-signature -in "$f" -out "$work/sig" >/dev/null 2>&1 ||
    fail "$(basename "$f") is signed by a build given no certificate"
done

# The certificate, its key and the password, only in the scratch folder.
key="$work/key"
mkdir -m 700 "$key"
openssl rand -hex 16 >"$key/password"
openssl req -x509 -newkey rsa:2048 -noenc -keyout "$key/key.pem" -out "$key/cert.pem" -days 2 \
  -subj "/CN=Tarnwick test signer" -addext extendedKeyUsage=codeSigning >/dev/null 2>&1 &&
  openssl pkcs12 -export -in "$key/cert.pem" -inkey "$key/key.pem" -out "$key/signer.p12" \
    -passout "file:$key/password" >/dev/null 2>&1 || { fail "openssl could not make a certificate"; finish signing; }

build="$work/build"
{
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF -DTARNWICK_BENCHMARKS=OFF \
    -DTARNWICK_SIGN_PKCS12="$key/signer.p12" -DTARNWICK_SIGN_PASSWORD_FILE="$key/password" &&
    cmake --build "$build" -v
} >"$work/build.log" 2>&1 || { tail -n 20 "$work/build.log"; rm -rf "$key"; fail "the signing build failed"; finish signing; }
! grep -qF -f "$key/password" "$work/build.log" "$build/CMakeCache.txt" ||
  fail "the password shows in the build's output or cache"
# Only the certificate is needed from here on; a failed run keeps its work folder.
rm -f "$key/key.pem" "$key/signer.p12" "$key/password"

# signed FILE: FILE carries a valid signature by the test certificate.
signed() {
  osslsigncode verify -CAfile "$key/cert.pem" -TSA-CAfile "$key/cert.pem" -in "$1" >"$work/verify" 2>&1 &&
    grep -q "Subject: /CN=Tarnwick test signer" "$work/verify" || fail "$2 is not signed: $(tail -n 3 "$work/verify")"
}
signed "$build/$name.exe" "the installer"
unzip -p "$build/$name.zip" "$name/tarnwick.exe" >"$work/zipped.exe"
signed "$work/zipped.exe" "the zip's tarnwick.exe"

# The uninstaller exists only once installed: a per-user install under Wine writes it.
start_wine
wine "$build/$name.exe" /CurrentUser /S || fail "the signed installer failed ($?)"
folder=$(winepath -u "$(wine cmd /c echo '%LOCALAPPDATA%' | tr -d '\r')\\Programs\\Tarnwick")
signed "$folder/Uninstall.exe" "the uninstaller"
signed "$folder/tarnwick.exe" "the installed tarnwick.exe"

finish signing
