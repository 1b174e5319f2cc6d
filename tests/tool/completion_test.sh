#!/usr/bin/env bash
# Drives the bash completion of quorvane-tool as bash would after a Tab: commands, options, and the project ids
# and template names of the data folder named on the line, read through the real program.
set -euo pipefail
tool=$1
completion=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

data="$work/data"
mkdir -p "$data/templates"
: >"$data/templates/a.docx"
: >"$data/templates/b c.docx"
cat >"$data/projects.json" <<'JSON'
{"P1": {"id": "P1", "name": "一", "variables": {}}, "P2": {"id": "P2", "name": "二", "variables": {}},
 "Q 3": {"id": "Q 3", "name": "三", "variables": {}}}
JSON
printf '{"save_path": "%s/out", "template_dir": "%s/templates"}' "$work" "$data" >"$data/config.json"
before=$(cd "$data" && find . -exec ls -ld --time-style=+%s {} + | sort; find . -type f -exec md5sum {} + | sort)

# shellcheck source=/dev/null
source "$completion"
complete -p quorvane-tool >/dev/null || fail "no completion registered for quorvane-tool"

# Completes the words given (the last one is the word under the cursor); prints the candidates sorted, one a line.
candidates() {
    COMP_WORDS=("$tool" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _quorvane_tool
    if ((${#COMPREPLY[@]})); then printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort; fi
}
expect() { # label, expected lines (joined by |), words...
    local label=$1 expected=$2
    shift 2
    local got
    got=$(candidates "$@" | paste -sd'|')
    [ "$got" = "$expected" ] || fail "$label: expected '$expected', got '$got'"
}

expect "commands" "check|export|generate|help|import|list|tidy" ""
expect "command prefix" "generate" "g"
expect "global options" "--data|--help|--version" "--"
expect "list options" "--data|--help|--json|--version" "list" "--"
expect "generate options" "--all-projects|--all-templates" "generate" "--all"
expect "projects and templates" "P1|P2|Q\\ 3|a.docx|b\\ c.docx" -d "$data" generate ""
expect "projects by prefix" "P1|P2" --data "$data" generate "P"
expect "after a project" "P1|P2|Q\\ 3|a.docx|b\\ c.docx" generate -d "$data" P1 ""
expect "--template names a template" "a.docx|b\\ c.docx" -d "$data" generate -t ""
expect "--project names a project" "P1|P2|Q\\ 3" -d "$data" generate --project ""
expect "help names commands" "check|export|generate|import|list|tidy" help ""
expect "tidy: a template" "a.docx|b\\ c.docx" -d "$data" tidy ""
expect "tidy: nothing after it" "" -d "$data" tidy a.docx ""
expect "tidy options" "--data|--help|--json|--version" tidy "--"
expect "check: a project first" "P1|P2|Q\\ 3" -d "$data" check ""
expect "check: then a template" "a.docx|b\\ c.docx" -d "$data" check P1 ""
expect "check: nothing after both" "" -d "$data" check P1 a.docx ""
expect "check options" "--data|--help|--json|--version" check "--"
expect "generate --pdf" "--pdf|--project" generate "--p"
expect "generate --name" "--name" generate "--n"
expect "--name takes a rule, not a name" "" -d "$data" generate --name ""
expect "after --name and its rule" "P1|P2|Q\\ 3|a.docx|b\\ c.docx" -d "$data" generate --name "{序号}" ""
expect "no data folder: no names" "" -d "$work/nowhere" generate ""
mkdir -p "$work/sheets/sub"
: >"$work/sheets/p.xlsx"
: >"$work/sheets/q.csv"
: >"$work/sheets/notes.md"
expect "import: sheet files and folders" "$work/sheets/p.xlsx|$work/sheets/q.csv|$work/sheets/sub" import "$work/sheets/"
expect "import: nothing after the file" "" -d "$data" import "$work/sheets/p.xlsx" ""
expect "export: project ids after the file" "P1|P2|Q\\ 3" -d "$data" export out.xlsx ""
expect "import options" "--dry-run" import "--dr"
expect "export options" "--data|--help|--json|--sheet|--version" export "--"
expect "--sheet takes a name, not a completion" "" import --sheet ""

after=$(cd "$data" && find . -exec ls -ld --time-style=+%s {} + | sort; find . -type f -exec md5sum {} + | sort)
[ "$before" = "$after" ] || fail "completion changed the data folder"
echo "completion test passed"
