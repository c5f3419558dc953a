#!/bin/bash
# The Windows guide's examples as they stand: the cmd commands run one by one under Wine's
# cmd, in a project folder that holds the two programs beside its data, twice (the second time
# with the build folder there already); what they write must be there. PowerShell is not in
# Wine: its commands are checked to be the cmd ones, with .\ and its own mkdir.
# usage: readme_windows_test.sh GUIDE SONGPACK_EXE SONGLIB_EXE EXAMPLES_DIR   (under under_wine.sh)
# (GUIDE: docs/windows.md)
set -u
guide=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "readme_windows_test: $*" >&2; exit 1; }
project="$work/myproject"
mkdir -p "$project"
cp "$2" "$3" "$project/"
cp -r "$4/classics/data" "$project/"

# The commands of a block whose prompt is $1, in the guide's order.
commands() {
  prompt=$1 awk 'index($0, ENVIRON["prompt"]) == 1 { print substr($0, length(ENVIRON["prompt"]) + 1) }' "$guide"
}
mapfile -t cmd_lines < <(commands 'C:\songs\myproject> ')
mapfile -t ps_lines < <(commands 'PS C:\songs\myproject> ')
((${#cmd_lines[@]} >= 3)) || fail "$guide has no cmd commands"

for round in 1 2; do
  for line in "${cmd_lines[@]}"; do
    (cd "$project" && wine cmd /c "$line" </dev/null >"$work/out.txt" 2>&1) ||
      fail "round $round: '$line' failed: $(cat "$work/out.txt")"
  done
done
for file in songlib.dat build/songlib.dat build/songlib.d march.wav; do
  [ -s "$project/$file" ] || fail "the commands left no $file"
done
[ "$(head -c 4 "$project/march.wav")" = RIFF ] || fail "march.wav is no WAV"
cmp -s "$project/songlib.dat" "$project/build/songlib.dat" || fail "songpack and pack differ"

# PowerShell's are the same, with .\ before the program and mkdir -Force for the folder.
((${#ps_lines[@]} == ${#cmd_lines[@]})) || fail "PowerShell has ${#ps_lines[@]} commands, cmd ${#cmd_lines[@]}"
for ((i = 0; i < ${#ps_lines[@]}; i++)); do
  ps=${ps_lines[i]#.\\}
  [[ $ps == "mkdir -Force build" && ${cmd_lines[i]} == "if not exist build mkdir build" ]] && continue
  [ "$ps" = "${cmd_lines[i]}" ] || fail "PowerShell's '${ps_lines[i]}' is not cmd's '${cmd_lines[i]}'"
done
echo "readme_windows_test: the ${#cmd_lines[@]} cmd commands of $guide ran under Wine's cmd, twice"
