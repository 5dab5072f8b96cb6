#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch root
# and checks what it holds: the file name, the dependencies, the files under
# share/, and that the unpacked command-line program creates and checks a home.
set -euo pipefail
build="$1"
work="$(mktemp -d /tmp/salesledger-pkg.XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack"; }
shopt -s nullglob
debs=("$work"/out/salesledger_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one salesledger_<version>_amd64.deb, found: $(ls "$work/out")"
deb="${debs[0]}"
version="$(dpkg-deb -f "$deb" Version)"
[ "$(basename "$deb")" = "salesledger_${version}_amd64.deb" ] || fail "file name $(basename "$deb")"

depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for must in libqt6core6 libqt6widgets6 libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins fonts-wqy-microhei; do
  grep -q "\b$must\b" <<<"$depends" || fail "Depends lacks $must"
done
if grep -Eq -- '-dev\b|postgresql-[0-9]+(,|$| )' <<<"$depends"; then fail "Depends names a -dev package or the server"; fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/salesledger usr/bin/salesledger-cli usr/share/applications/salesledger.desktop \
         usr/share/metainfo/salesledger.metainfo.xml usr/share/icons/hicolor/scalable/apps/salesledger.svg \
         usr/share/salesledger/Help/index.html "usr/share/salesledger/Reports/销售出货.report" \
         usr/share/doc/salesledger/copyright; do
  [ -e "$root/$f" ] || fail "missing /$f"
done
# Stripped: no debug sections in the shipped programs.
if readelf -S "$root/usr/bin/salesledger-cli" | grep -q '\.debug_info'; then fail "salesledger-cli is not stripped"; fi

home="$work/home"
out="$("$root/usr/bin/salesledger-cli" --home "$home" init)" || fail "init: $out"
grep -q "created:" <<<"$out" || fail "init printed no created: line: $out"
[ -f "$home/data/默认账套.db" ] || fail "init made no account set"
out="$("$root/usr/bin/salesledger-cli" --home "$home" check)" || fail "check: $out"
[ "$out" = "OK" ] || fail "check printed: $out"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/salesledger.desktop" || fail "desktop file"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/salesledger.metainfo.xml" || true
fi
echo "package ok: $(basename "$deb")"
