#!/usr/bin/env bash
# Fails when an include of our sources crosses the layers the wrong way. The parameter vocabulary
# (Source/parameters) sits below everything that uses it and includes nothing from engine, patches, processor or
# gui; the engine and the patch library include nothing from the processor, which is the one place that ties
# them and the parameters into the AudioProcessor. An include is resolved as the compiler resolves it: a quoted
# name against the including file's own folder first, then against Source/ (so "X.h", "../processor/X.h" and
# "processor/X.h" are all seen). Needs no build; runs in well under a second.
#   tools/check-layers.sh          prints each crossing include and fails if there is one
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Layer, and the layers it may not include, one pair a line.
rules='parameters engine patches processor gui
engine processor
patches processor'

{
    # Every file under Source/, then every include line of our sources, told apart by their first field.
    find Source -type f -printf 'FILE %p\n'
    grep -rnHE --include='*.h' --include='*.cpp' --include='*.hpp' --include='*.inc' \
        '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' Source | LC_ALL=C sort -t: -k1,1 -k2,2n |
        sed 's/^/INCLUDE /'
} | awk -v rules="$rules" '
    function normalise(path,    parts, n, i, out, k, result) {
        n = split(path, parts, "/")
        k = 0
        for (i = 1; i <= n; ++i) {
            if (parts[i] == "" || parts[i] == ".") continue
            if (parts[i] == ".." && k > 0 && out[k] != "..") { --k; continue }
            out[++k] = parts[i]
        }
        result = ""
        for (i = 1; i <= k; ++i) result = result (i > 1 ? "/" : "") out[i]
        return result
    }
    function layer(path,    parts) {
        split(path, parts, "/")
        return parts[1] == "Source" ? parts[2] : ""
    }
    BEGIN {
        n = split(rules, lines, "\n")
        for (i = 1; i <= n; ++i) {
            m = split(lines[i], words, " ")
            for (j = 2; j <= m; ++j) forbidden[words[1], words[j]] = 1
        }
    }
    $1 == "FILE" { exists[substr($0, 6)] = 1; next }
    {
        line = substr($0, 9)
        # file:line:text; our paths hold no colon.
        file = line; sub(/:.*/, "", file)
        rest = substr(line, length(file) + 2)
        number = rest; sub(/:.*/, "", number)
        text = substr(rest, length(number) + 2)
        quoted = match(text, /"[^"]+"/)
        if (!quoted && !match(text, /<[^>]+>/)) next
        name = substr(text, RSTART + 1, RLENGTH - 2)
        ++checked
        dir = file; sub(/\/[^\/]*$/, "", dir)
        target = ""
        if (quoted && (normalise(dir "/" name) in exists)) target = normalise(dir "/" name)
        else if (normalise("Source/" name) in exists) target = normalise("Source/" name)
        if (target == "") next
        from = layer(file); to = layer(target)
        if ((from, to) in forbidden) {
            printf "%s:%s: %s includes %s (%s)\n", file, number, from, target, name
            ++crossings
        }
    }
    END {
        if (checked == 0) { print "no includes found under Source/: the check is broken"; exit 2 }
        if (crossings > 0) {
            printf "%d include(s) cross the layers the wrong way (of %d checked)\n", crossings, checked
            exit 1
        }
        printf "%d includes checked: parameters, engine and patches keep to their layers\n", checked
    }'
