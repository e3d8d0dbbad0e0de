#!/usr/bin/env bash
# Checks the bash completion of tenlevel-cli: calls its completion function on a table of command
# lines and compares the offered words; then checks that it offers exactly the commands that
# `tenlevel-cli --help` lists.
#   completion_test.sh COMPLETION_FILE TENLEVEL_CLI
set -uo pipefail
completion=$1
cli=$2
# shellcheck source=/dev/null
source "$completion"
failed=0

# Completes the command line "$1" (words split on spaces; a trailing space starts an empty word)
# and prints the offered words on one line.
complete_line() {
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _tenlevel_cli
  echo "${COMPREPLY[*]}"
}

fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
touch "$fixture/codes.txt" "$fixture/codes.csv"

# command line | offered words
cases=(
  "tenlevel-cli |ten big queue ticks page day quote quotes batch record"
  "tenlevel-cli qu|queue quote quotes"
  "tenlevel-cli --|--json --no-color --config --help --version"
  "tenlevel-cli --json --no-color t|ten ticks"
  "tenlevel-cli --config $fixture/codes.txt b|big batch"
  "tenlevel-cli ten 6007|600789"
  "tenlevel-cli ten 00001|000010 000011 000012 000013 000014 000016 000017 000018 000019"
  "tenlevel-cli big 00002|000020 000021 000022 000023 000024 000026 000027 000028 000029"
  "tenlevel-cli ten 600123 |"
  "tenlevel-cli page 600123 |"
  "tenlevel-cli quotes 600123 00006|000060"
  "tenlevel-cli quotes --codes $fixture/codes.t|$fixture/codes.txt"
  "tenlevel-cli --config $fixture/codes.c|$fixture/codes.csv"
  "tenlevel-cli batch --|--codes --seconds --help"
  "tenlevel-cli batch --seconds |"
  "tenlevel-cli batch |"
  "tenlevel-cli day --|--csv --help"
  "tenlevel-cli ticks --|--help"
  "tenlevel-cli record --|--codes --db --interval --seconds --help"
  "tenlevel-cli record --codes $fixture/codes.txt --db $fixture/codes.c|$fixture/codes.csv"
  "tenlevel-cli record --interval |"
)
for entry in "${cases[@]}"; do
  line=${entry%%|*}
  want=${entry#*|}
  got=$(complete_line "$line" 2>&1)
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$line': offered '$got', expected '$want'"
    failed=1
  fi
done

codes=$(complete_line "tenlevel-cli quotes ")
count=$(wc -w <<<"$codes")
if [[ $count -ne 62 ]]; then
  echo "FAIL: $count built-in codes offered, expected 62: $codes"
  failed=1
fi

# The commands of the help text: the first word of each indented line under "commands:" (or
# "Subcommands:"), up to the next blank line.
listed=$("$cli" --help | awk 'tolower($0) ~ /^(sub)?commands:$/ { on = 1; next }
  on && /^$/ { on = 0 } on && /^  [a-z]/ { print $1 }' | sort | tr '\n' ' ')
offered=$(complete_line "tenlevel-cli " | tr ' ' '\n' | sort | tr '\n' ' ')
if [[ -z $listed || $listed != "$offered" ]]; then
  echo "FAIL: tenlevel-cli --help lists '$listed', the completion offers '$offered'"
  failed=1
fi

[[ $failed -eq 0 ]] && echo "completion: ${#cases[@]} command lines and the command list agree"
exit $failed
