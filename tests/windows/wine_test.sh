#!/usr/bin/env bash
# The Windows programs as a user meets them, run under Wine in a fresh prefix, checked against the Linux build:
# the setup program installs silently and uninstalls leaving the user's data; the console menu prompts in Chinese;
# quorvane-tool lists, checks and generates like the Linux one, from a Chinese-named template into a Chinese-named
# save folder with Chinese variables, and the document equals the Linux one (LibreOffice on Linux opens it);
# a second copy on the same data folder is refused; config.json and projects.json are written with CRLF and read
# back, a Windows path in config.json with its backslashes doubled.
#
#   tests/windows/wine_test.sh WINDOWS_BUILD_FOLDER LINUX_QUORVANE LINUX_QUORVANE_TOOL
set -euo pipefail
win_build=$(cd "$1" && pwd)
linux_quorvane=$2
linux_tool=$3
root=$(cd "$(dirname "$0")/../.." && pwd)

installer=$(find "$win_build/dist" -maxdepth 1 -name 'Quorvane-*-setup.exe' -print -quit)
[ -n "$installer" ] || { echo "no installer in $win_build/dist (run scripts/build-windows.sh)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-wine-test-XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
xvfb=""
cleanup() {
    /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# The setup program and Wine's own start-up windows want a display, even when nothing is shown.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    display=:$((150 + RANDOM % 100))
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=$display
    sleep 2
fi

failures=0
check() { # label, command...
    local label=$1; shift
    if "$@"; then echo "ok   $label"; else echo "FAIL $label"; failures=$((failures + 1)); fi
}
wine_run() { "$root/scripts/wine-run.sh" "$@"; }
# A Unix path as Wine shows it to Windows programs (the root is drive Z:).
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }
has_crlf_only() { # every line break of the file is CRLF, and there is at least one
    python3 - "$1" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
sys.exit(0 if data.count(b'\n') > 0 and data.count(b'\n') == data.count(b'\r\n') else 1)
EOF
}
without_cr() { tr -d '\r' <"$1"; }

# --- Install silently.
wine_run "$installer" /S
program_dir="$WINEPREFIX/drive_c/Program Files/Quorvane"
check "setup installs both programs" test -f "$program_dir/quorvane.exe" -a -f "$program_dir/quorvane-tool.exe"
check "setup installs the default settings" test -f "$program_dir/defaults/config.json"
check "setup makes a Start-menu entry" \
    test -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvane.lnk"
check "setup installs an uninstaller" test -f "$program_dir/uninstall.exe"

# --- The console menu, in Chinese; the first start makes the user's data folder under %APPDATA%.
printf '5\n' | wine_run "$program_dir/quorvane.exe" --cli >"$work/menu.out" 2>&1 || true
check "console menu shows its Chinese prompt" grep -q '请选择功能 (1-5): ' "$work/menu.out"
check "console menu lists its choices" grep -q '2. 添加Word文档模板' "$work/menu.out"
data_dir=$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -type d -name Quorvane -path '*AppData/Roaming*' -print -quit)
check "installed copy keeps its data under %APPDATA%\\Quorvane" test -n "$data_dir" -a -f "$data_dir/config.json"

# --- Settings and projects written by the console: CRLF, a Windows path with doubled backslashes, read back.
save_dir="$work/保存 文件夹"
mkdir -p "$save_dir"
printf '1\n%s\n3\nP1\n项目一\n说明\n张经理\n\n5\n' "$(windows_path "$save_dir")" |
    wine_run "$program_dir/quorvane.exe" --cli >"$work/edit.out" 2>&1 || true
check "config.json has CRLF line ends" has_crlf_only "$data_dir/config.json"
check "projects.json has CRLF line ends" has_crlf_only "$data_dir/projects.json"
expected_json_path=$(windows_path "$save_dir" | sed 's/\\/\\\\/g')
check "config.json holds the Windows path with doubled backslashes" \
    grep -qF "\"save_path\": \"$expected_json_path\"" "$data_dir/config.json"
printf '1\n\n5\n' | wine_run "$program_dir/quorvane.exe" --cli >"$work/reread.out" 2>&1 || true
check "the saved path reads back" grep -qF "$(windows_path "$save_dir")" "$work/reread.out"
check "the saved project reads back" bash -c "grep -q '项目一' '$data_dir/projects.json'"

# --- Two copies on one data folder: the second is refused while the first waits at its menu.
mkfifo "$work/first.in"
wine_run "$program_dir/quorvane.exe" --cli <"$work/first.in" >"$work/first.out" 2>&1 &
first=$!
exec 7>"$work/first.in"
for _ in $(seq 1 60); do grep -q '请选择功能' "$work/first.out" 2>/dev/null && break; sleep 1; done
printf '5\n' | wine_run "$program_dir/quorvane.exe" --cli >"$work/second.out" 2>&1 && second_status=0 ||
    second_status=$?
check "a second copy on the same data folder is refused" grep -q 'Quorvane 已在运行，正在使用数据文件夹: ' "$work/second.out"
check "the refused copy shows no menu" bash -c "! grep -q '请选择功能' '$work/second.out'"
check "the refused copy ends with a failure status" test "$second_status" -ne 0
printf '5\n' >&7
exec 7>&-
wait "$first" || true

# --- The tool against the Linux build, on the same Chinese data: template, save folder, project, variables.
make_data() { # folder, template folder text, save folder text
    mkdir -p "$1/模板库"
    python3 - "$1/模板库/合同模板.docx" <<'EOF'
import sys, zipfile
body = ('<w:p><w:r><w:t>甲方：{甲方名称}，金额：{合同金额}</w:t></w:r></w:p>'
        '<w:tbl><w:tr><w:tc><w:p><w:r><w:t>{项目经理}</w:t></w:r></w:p></w:tc></w:tr></w:tbl>'
        '<w:p><w:r><w:t>签字：{甲方名称}</w:t></w:r></w:p>')
doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
       '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'
       + body + '<w:sectPr/></w:body></w:document>')
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
    z.writestr('_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    z.writestr('word/document.xml', doc)
EOF
    python3 - "$1" "$2" "$3" <<'EOF'
import json, sys
folder, templates, save = sys.argv[1:4]
json.dump({"save_path": save, "template_dir": templates}, open(folder + "/config.json", "w", encoding="utf-8"),
          ensure_ascii=False, indent=4)
json.dump({"工程一": {"id": "工程一", "name": "滨江大厦 工程", "description": "", "manager": "",
                    "create_time": "2026-12-01 09:00:00",
                    "variables": {"{甲方名称}": "华东建设有限公司", "{合同金额}": "壹佰万元", "{项目经理}": "李四"}}},
          open(folder + "/projects.json", "w", encoding="utf-8"), ensure_ascii=False, indent=2)
EOF
}
linux_data="$work/linux-数据"
windows_data="$work/windows-数据"
make_data "$linux_data" "$linux_data/模板库" "$linux_data/输出 文件夹"
make_data "$windows_data" "$(windows_path "$windows_data/模板库")" "$(windows_path "$windows_data/输出 文件夹")"

# Paths in the output name each build's own data folder; the rest must be the same.
normalise() { without_cr "$1" | sed -e "s#$(windows_path "$windows_data" | sed 's/\\/\\\\/g')#DATA#g" \
    -e "s#$linux_data#DATA#g" -e 's#\\#/#g'; }
for command in "list" "check 工程一 合同模板.docx" "generate 工程一 合同模板.docx"; do
    # shellcheck disable=SC2086
    "$linux_tool" -d "$linux_data" $command >"$work/linux.out" 2>&1 || true
    # shellcheck disable=SC2086
    wine_run "$program_dir/quorvane-tool.exe" -d "$(windows_path "$windows_data")" $command >"$work/windows.out" 2>&1 ||
        true
    normalise "$work/linux.out" | sed -E 's/_[0-9]{8}_[0-9]{6}/_TIME/g' >"$work/linux.norm"
    normalise "$work/windows.out" | sed -E 's/_[0-9]{8}_[0-9]{6}/_TIME/g' >"$work/windows.norm"
    check "quorvane-tool $command prints what the Linux build prints" cmp -s "$work/linux.norm" "$work/windows.norm" ||
        diff "$work/linux.norm" "$work/windows.norm" | head -20
done
linux_doc=$(find "$linux_data/输出 文件夹/滨江大厦 工程" -name '合同模板_*.docx' -print -quit 2>/dev/null || true)
windows_doc=$(find "$windows_data/输出 文件夹/滨江大厦 工程" -name '合同模板_*.docx' -print -quit 2>/dev/null || true)
check "both builds generated the document" test -n "$linux_doc" -a -n "$windows_doc"
if [ -n "$linux_doc" ] && [ -n "$windows_doc" ]; then
    unzip -p "$linux_doc" word/document.xml >"$work/linux.xml"
    unzip -p "$windows_doc" word/document.xml >"$work/windows.xml"
    check "document.xml equals the Linux build's" cmp -s "$work/linux.xml" "$work/windows.xml"
    check "the values are in the document" grep -q '华东建设有限公司' "$work/windows.xml"
    if command -v soffice >/dev/null; then
        mkdir -p "$work/lo-home" "$work/txt"
        HOME="$work/lo-home" timeout 180 soffice --headless --norestore \
            "-env:UserInstallation=file://$work/lo-home/profile" --convert-to txt:Text --outdir "$work/txt" \
            "$windows_doc" >/dev/null 2>&1 || true
        check "LibreOffice on Linux opens the Windows document" \
            bash -c "grep -q '甲方：华东建设有限公司' '$work/txt/'*.txt"
    fi
fi

# --- Uninstall: the programs go, the user's data stays.
wine_run "$program_dir/uninstall.exe" /S || true
for _ in $(seq 1 30); do [ -f "$program_dir/quorvane.exe" ] || break; sleep 1; done
check "uninstaller removes the programs" test ! -e "$program_dir/quorvane.exe"
check "uninstaller removes the Start-menu entry" \
    test ! -e "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvane.lnk"
check "uninstaller leaves the user's data" test -f "$data_dir/config.json" -a -f "$data_dir/projects.json"

if [ "$failures" -gt 0 ]; then
    echo "$failures Windows check(s) failed"
    exit 1
fi
echo "All Windows checks passed."
