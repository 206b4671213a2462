#!/usr/bin/env bash
# Writes the captured messages of the examples: the pages that tavrin writes for
# hello.bin (a binary script) and for notes.txt (a split message), each joined into one
# text file in order, with the mail headers and signatures that a reader's mail program
# puts between them; each once more with its lines ending in LF alone, as a mail
# program on this system saves them (capture-script-lf.txt, capture-message-lf.txt); and
# a mailbox in which other mail comes first and the pages of notes.txt arrived out of
# order, one of them twice (mailbox.txt); and the pages of notes.txt written with their
# recovery page, of which page 4 never arrived (capture-recovery.txt).
# Usage: examples/make_captures.sh path/to/tavrin
set -euo pipefail
tavrin=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/hello.bin" "$here/notes.txt" "$work/"
cd "$work"
# hello.bin as a binary script: prefix HELLO, 8 lines a page, none reserved.
printf 'y\nhello\n8\n0\n' | "$tavrin" hello.bin >/dev/null
# notes.txt as a split message: prefix NOTES, tabs of 8, 14 lines a page, 2 reserved.
printf 'n\nnotes\n8\n14\n2\n' | "$tavrin" notes.txt >/dev/null

# One message as a mail reader saves it: headers, a blank line, the page, a signature.
mail() {
  local subject=$1 file=$2 n=$3
  printf 'From pat@example.org Tue Dec 22 09:%02d:00 2026\r\n' "$n"
  printf 'From: Pat <pat@example.org>\r\nTo: list@example.org\r\nSubject: %s (%d)\r\n\r\n' "$subject" "$n"
  cat "$file"
  printf -- '-- \r\nPat, posting from the field office\r\n\r\n'
}
{
  n=1
  for f in $(ls HELLO*.BAS | sort -V); do mail "hello.bin as text" "$f" $n; n=$((n + 1)); done
} > "$here/capture-script.txt"
{
  n=1
  for f in $(ls NOTES*.TV | sort -V); do mail "Meeting notes" "$f" $n; n=$((n + 1)); done
} > "$here/capture-message.txt"
# notes.txt again, with its recovery page: 9 lines a page and 2 reserved give 5 pages,
# which filter into the very text of the 14-line pages above.
mkdir recovery
(cd recovery && "$tavrin" -w -R -p notes -t 8 -l 9 -r 2 -y ../notes.txt >/dev/null)
{
  n=1
  for page in 1 2 3 5 R; do mail "Meeting notes" "recovery/NOTES$page.TV" $n; n=$((n + 1)); done
} > "$here/capture-recovery.txt"
tr -d '\r' < "$here/capture-script.txt" > "$here/capture-script-lf.txt"
tr -d '\r' < "$here/capture-message.txt" > "$here/capture-message-lf.txt"
{
  # Another message first, longer than the 4096 bytes in which a marker is looked for at once.
  printf 'From sam@example.org Mon Dec 21 17:30:00 2026\r\n'
  printf 'From: Sam <sam@example.org>\r\nTo: list@example.org\r\nSubject: Rooms for next year\r\n\r\n'
  for i in $(seq 1 80); do
    printf 'Room %d is booked for the Tuesday meetings; the key is at the front desk.\r\n' "$i"
  done
  printf '\r\n'
  # Page 2 came before page 1, and a second copy of page 2 came later.
  for n in 2 1 2 3; do mail "Meeting notes" "NOTES$n.TV" "$n"; done
} > "$here/mailbox.txt"
