#!/usr/bin/env bash
# Runs the batch tool on a folder of patch files and checks what it wrote.
set -eu
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
in="$work/tagged"
out="$work/batch"
mkdir -p "$in/sub"

patch() { # file, name, parameters
    printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<patch>\n  <metadata name="%s" author="Someone" collection="Classic" notes="old" category="" types="" timbres="" favourite="0" instrument="Zorvan3"/>\n  <parameter_data>%s</parameter_data>\n  <macro_data/>\n</patch>\n' "$2" "$3" >"$1"
}
fail() { echo "FAIL: $*"; exit 1; }

patch "$in/Bass 1976.xml" "Deep Bass" '<PARAM id="Vintage" value="0.5"/><PARAM id="VCFFreq" value="0.25"/>'
patch "$in/Brass 1981.xml" "Bright Brass" '<PARAM id="BendRange" value="0.9"/><PARAM id="Vintage" value="0"/>'
patch "$in/Plain.xml" "../Escape" ''
patch "$in/.hidden.xml" "Hidden One" ''
patch "$in/sub/Nested.xml" "Nested" ''
patch "$in/NoDot" "No Dot" ''
printf 'not xml at all' >"$in/notes.txt"

status=0
"$tool" "$in" "$out" >"$work/log" || status=$?
[ "$status" -eq 1 ] || fail "exit code $status, expected 1 for the skipped text file"
grep -q 'Skipped, not XML: .*notes.txt' "$work/log" || fail "text file not reported"
grep -q '<patch>' "$work/log" || fail "patches not printed"

[ "$(ls -A "$out" | sort | tr '\n' ' ')" = "Bright Brass.xml Deep Bass.xml Hidden One.xml _Escape.xml " ] ||
    fail "unexpected output files: $(ls -A "$out")"
[ -z "$(ls -A "$work" | grep -v -e '^tagged$' -e '^batch$' -e '^log$')" ] || fail "files written outside the output folder"

grep -q 'notes="Recreated from the 1976' "$out/Deep Bass.xml" || fail "1976 credits"
grep -q 'author="Tarvik Software"' "$out/Deep Bass.xml" || fail "1976 author"
grep -q 'notes="Recreated from the 1981' "$out/Bright Brass.xml" || fail "1981 credits"
grep -q 'notes="old"' "$out/_Escape.xml" || fail "credits changed on a patch of neither year"
for f in "$out"/*.xml; do
    grep -q '<PARAM id="BendRange" value="0.234043"/>' "$f" || fail "BendRange in $f"
    grep -Eq '<PARAM id="Vintage" value="0(\.0)?"/>' "$f" || fail "Vintage in $f"
done
grep -q '<PARAM id="VCFFreq" value="0.25"/>' "$out/Deep Bass.xml" || fail "other values kept"
head -c 40 "$out/Deep Bass.xml" | grep -q '^<?xml version="1.0" encoding="UTF-8"?>' || fail "header"
grep -q $'\r$' "$out/Deep Bass.xml" || fail "line ends"

"$tool" "$in" "$in" >/dev/null 2>&1 && fail "same input and output folder accepted"
"$tool" "$in" >/dev/null 2>&1 && fail "missing argument accepted"
echo "batch patch processor: ok"
