#!/usr/bin/env bash
# Prints delivery notes through a CUPS queue of our own: a cupsd started here
# on a private socket, with a cups-pdf printer writing into this test's folder.
# Checks the paper size, page count and text of what CUPS wrote, and that the
# printed bills are marked so. Exit 77 (skipped) without root, cupsd or cups-pdf.
set -euo pipefail
cli="$1/bin/salesledger-cli"
[ "$(id -u)" -eq 0 ] || { echo "needs root for the cups-pdf instance file"; exit 77; }
[ -x /usr/sbin/cupsd ] && [ -x /usr/lib/cups/backend/cups-pdf ] && command -v lpadmin >/dev/null \
  || { echo "cupsd, lpadmin or cups-pdf missing"; exit 77; }

x="$(mktemp -d /tmp/salesledger-cups.XXXXXX)"
instance="sltest$$"
conf="/etc/cups/cups-pdf-$instance.conf"
cupspid=""
cleanup() {
  [ -n "$cupspid" ] && kill "$cupspid" 2>/dev/null && wait "$cupspid" 2>/dev/null || true
  rm -f "$conf"
  rm -rf "$x"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- cups error log" >&2; cat "$x/log/error_log" >&2 2>/dev/null || true; exit 1; }

mkdir -p "$x/root" "$x/spool/tmp" "$x/cache" "$x/state" "$x/log" "$x/pdf" "$x/cpspool" "$x/home"
chmod -R 0777 "$x"
cat >"$x/root/cupsd.conf" <<CONF
Listen $x/cups.sock
LogLevel warn
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
cat >"$x/root/cups-files.conf" <<CONF
ServerRoot $x/root
RequestRoot $x/spool
TempDir $x/spool/tmp
CacheDir $x/cache
StateDir $x/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
ErrorLog $x/log/error_log
AccessLog $x/log/access_log
PageLog $x/log/page_log
User lp
Group lp
SystemGroup root
CONF
cat >"$conf" <<CONF
Out $x/pdf
AnonDirName $x/pdf
Spool $x/cpspool
UserUMask 0000
Grp lp
CONF
/usr/sbin/cupsd -f -c "$x/root/cupsd.conf" -s "$x/root/cups-files.conf" &
cupspid=$!
export CUPS_SERVER="$x/cups.sock"
for _ in $(seq 1 50); do [ -S "$x/cups.sock" ] && break; sleep 0.2; done
[ -S "$x/cups.sock" ] || fail "cupsd did not start"
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
lpadmin -p SLTest -E -v "cups-pdf:/$instance" -P "$ppd" -o pdftops-renderer-default=pdftocairo 2>/dev/null \
  || fail "lpadmin"

home="$x/home/shop"
"$cli" --home "$home" init >/dev/null
"$cli" --home "$home" demo --products 20 --customers 5 --bills 6 >/dev/null
code="$("$cli" --home "$home" print btSXCH --pdf "$x/newest.pdf" | sed -n 's/^bill: //p')"
[ -n "$code" ] || fail "no shipment bill in the demo book"
day="$(sed -E 's/^No\.([0-9]{4})([0-9]{2})([0-9]{2}).*/\1-\2-\3/' <<<"$code")"

# Unknown printer: refused, nothing marked.
if "$cli" --home "$home" print btSXCH --bill "$code" --printer NoSuchPrinter 2>"$x/err"; then fail "unknown printer accepted"; fi
grep -q "打印机“NoSuchPrinter”不存在" "$x/err" || fail "unknown printer message: $(cat "$x/err")"

wait_pdfs() { # count
  for _ in $(seq 1 150); do
    [ "$(ls "$x/pdf" | grep -c '\.pdf$' || true)" -ge "$1" ] && return 0
    sleep 0.2
  done
  fail "CUPS wrote $(ls "$x/pdf" | wc -l) of $1 files"
}

# The day's unprinted bills, the newest among them; a second batch finds none.
out="$("$cli" --home "$home" print btSXCH --unprinted --date "$day" --printer SLTest)"
n="$(sed -n 's/^printed: \([0-9]*\) .*/\1/p' <<<"$out")"
grep -q "^bill: $code " <<<"$out" || fail "the day's batch left out $code: $out"
wait_pdfs "$n"
out="$("$cli" --home "$home" print btSXCH --unprinted --date "$day" --printer SLTest)"
grep -q '^printed: 0 bills' <<<"$out" || fail "second batch printed again: $out"
echo "batch of $day: $n bills; second batch: none"

# A reprint of the newest on the 241 mm continuous form, two copies.
before="$(ls "$x/pdf" | grep -c '\.pdf$' || true)"
out="$("$cli" --home "$home" print btSXCH --bill "$code" --template 送货单241三联 --printer SLTest --copies 2)"
pages="$(sed -n 's/^bill: .* pages: \([0-9]*\) .*/\1/p' <<<"$out")"
[ -n "$pages" ] || fail "print output: $out"
wait_pdfs $((before + 1))
sleep 0.5
pdf="$(ls -t "$x"/pdf/*.pdf | head -n1)"
info="$(pdfinfo "$pdf")"
got_pages="$(sed -n 's/^Pages: *//p' <<<"$info")"
[ "$got_pages" -eq $((pages * 2)) ] || fail "pages: $got_pages, wanted $((pages * 2)) (2 copies)"
read -r w h < <(sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p' <<<"$info")
rot="$(sed -n 's/^Page rot: *//p' <<<"$info")"
if [ "$rot" = 90 ] || [ "$rot" = 270 ]; then t="$w"; w="$h"; h="$t"; fi
# 241 x 139.7 mm = 683.15 x 396 pt, as the page shows.
awk -v w="$w" -v h="$h" 'BEGIN { exit !((w - 683.15)^2 < 4 && (h - 396)^2 < 4) }' \
  || fail "paper ${w} x ${h} pt (rot $rot), wanted 683 x 396"
pdftotext "$pdf" - | grep -q "$code" || fail "the printed page does not hold the bill code $code"
echo "printed $code: $got_pages pages of ${w} x ${h} pt"

