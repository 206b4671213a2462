#!/usr/bin/env bash
# Writes the captured messages of the examples: the pages that tavrin writes for
# hello.bin (a binary script) and for notes.txt (a split message), each joined into one
# text file in order, with the mail headers and signatures that a reader's mail program
# puts between them; each once more with its lines ending in LF alone, as a mail
# program on this system saves them (capture-script-lf.txt, capture-message-lf.txt); and
# a mailbox in which other mail comes first and the pages of notes.txt arrived out of
# order, one of them twice (mailbox.txt); the pages of notes.txt written with their
# recovery page, of which page 4 never arrived (capture-recovery.txt); and the pages of
# notes.txt as mail software encodes and saves them, with a reply and a page cut short
# (mailbox-mime.txt, made by Python's email and mailbox packages).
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
# The same notes as mail software sends and saves them (mailbox-mime.txt): page 1
# quoted-printable, page 2 cut short in the middle (its continuation line lost), a reply
# that quotes page 3, page 3 sent format=flowed, and page 2 again, whole, in base64.
python3 - "$here/mailbox-mime.txt" <<'PY'
import email.message, mailbox, os, sys

def page(n):
    with open("NOTES%d.TV" % n, encoding="utf-8") as f:
        return f.read().replace("\r\n", "\n")

def flowed(text):
    out = []
    for line in text.split("\n"):
        while len(line) > 50 and line.find(" ", 30, 50) > 0:
            cut = line.find(" ", 30, 50) + 1
            out.append(line[:cut])
            line = line[cut:]
        out.append(line)
    return "\n".join(" " + l if l.startswith((" ", ">", "From ")) else l for l in out)

def message(n, subject, body, cte=None, flow=False):
    msg = email.message.EmailMessage()
    msg.set_unixfrom("From pat@example.org Tue Dec 22 09:%02d:00 2026" % n)
    msg["From"] = "Pat <pat@example.org>"
    msg["To"] = "list@example.org"
    msg["Subject"] = subject
    if flow:
        msg.set_content(flowed(body), charset="utf-8", cte="8bit")
        msg.set_param("format", "flowed")
    else:
        msg.set_content(body, charset="utf-8", cte=cte or "7bit")
    return msg

cut = page(2).split("\n")
reply = "You wrote:\n" + "".join("> " + l + "\n" for l in page(3).split("\n")[:8]) + "Agreed.\n"
if os.path.exists(sys.argv[1]):
    os.remove(sys.argv[1])
box = mailbox.mbox(sys.argv[1])
for m in [message(1, "Meeting notes (1)", page(1), "quoted-printable"),
          message(2, "Meeting notes (2)", "\n".join(cut[: len(cut) // 2]) + "\n"),
          message(3, "Re: Meeting notes (3)", reply),
          message(4, "Meeting notes (3)", page(3), flow=True),
          message(5, "Meeting notes (2), again", page(2), "base64")]:
    box.add(m)
box.close()
PY
