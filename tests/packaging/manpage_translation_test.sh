#!/usr/bin/env bash
# Keeps the Chinese manual pages in step with the English ones: each pair must name the same commands, options and
# exit codes, and every Chinese text the English page quotes (messages, file name fields, sheet headers) must
# appear unchanged in the Chinese page. Both pages must format without a groff warning. The comparison is then
# tried on an English page with an extra command and option, which it must catch.
# Usage: manpage_translation_test.sh <packaging source folder>
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

# Prints "kind name" lines, sorted: the tags of the command, option and exit status lists, and every option
# spelled anywhere in the page.
inventory() {
    awk '
        /^\.SH/ {
            tag = 0
            h = $0; sub(/^\.SH +/, "", h); gsub(/"/, "", h)
            kind = ""
            if (h == "COMMANDS" || h == "命令") kind = "command"
            if (h == "OPTIONS" || h == "选项") kind = "option"
            if (h == "EXIT STATUS" || h == "退出状态") kind = "exit"
            next
        }
        /^\.TP/ { tag = 1; next }
        tag && kind != "" {
            t = $0; sub(/^\.[A-Z]+ */, "", t); gsub(/"/, "", t)
            if (kind == "command") { split(t, w, " "); print "command " w[1] }
            else if (kind == "option") { gsub(/\\f[BIRP]/, "", t); print "option-entry " t }
            else if (kind == "exit") print "exit " t
            tag = 0; next
        }
        { tag = 0 }
    ' "$1"
    grep -v '^\.\\"' "$1" | grep -oE '(^|[^A-Za-z0-9\\])(\\-){1,2}[A-Za-z][A-Za-z0-9]*(\\-[A-Za-z0-9]+)*' |
        sed -E 's/^[^\\]*//; s/\\-/-/g; s/^/option /'
}
# Runs of Chinese text quoted in a page, one a line.
chinese_texts() { grep -v '^\.\\"' "$1" | grep -oP '[\p{Han}\x{3000}-\x{303F}\x{FF00}-\x{FFEF}]+' | sort -u; }

compare() {
    local en=$1 zh=$2 status=0
    diff <(inventory "$en" | sort -u) <(inventory "$zh" | sort -u) >"$work/diff" || {
        echo "$zh differs from $en in commands, options or exit codes (< English only, > Chinese only):"
        grep '^[<>]' "$work/diff"
        status=1
    }
    while IFS= read -r text; do
        grep -qF -- "$text" "$zh" || { echo "$zh lacks the quoted text '$text'"; status=1; }
    done < <(chinese_texts "$en")
    return $status
}

fail=0
for page in quorvane.1 quorvane-tool.1; do
    compare "$src/$page" "$src/zh_CN/$page" || fail=1
    for f in "$src/$page" "$src/zh_CN/$page"; do
        warnings=$(groff -k -man -Tutf8 -ww -z "$f" 2>&1)
        [ -z "$warnings" ] || { echo "groff warns about $f:"; echo "$warnings"; fail=1; }
    done
    grep -qE "^${page%.1} \\\\- " "$src/zh_CN/$page" || { echo "zh_CN/$page has no indexable NAME line"; fail=1; }
done

# An English page that gained a command and an option the Chinese page lacks must be caught, by both names.
awk '/^\.SH OPTIONS/ { print ".TP"; print ".BI \"frobnicate \" file"; print "Frobnicate." }
     { print }
     /^\.SH OPTIONS/ { print ".TP"; print ".B \\-\\-frob"; print "Frob." }' "$src/quorvane-tool.1" >"$work/en.1"
if out=$(compare "$work/en.1" "$src/zh_CN/quorvane-tool.1"); then
    echo "an English page with an extra command and option passed the comparison"; fail=1
else
    grep -q '^< command frobnicate$' <<<"$out" || { echo "the extra command was not named: $out"; fail=1; }
    grep -q '^< option --frob$' <<<"$out" || { echo "the extra option was not named: $out"; fail=1; }
fi
[ $fail = 0 ] && echo "manual page translations match"
exit $fail
