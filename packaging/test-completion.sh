#!/bin/bash
# bash completes the words of nbx and nbxgram: commands, options by command,
# option values, and the files each takes.
#   test-completion.sh COMPLETION-FOLDER
set -u
bc=/usr/share/bash-completion/bash_completion
[ -r $bc ] || { echo "bash-completion is not installed (Debian: bash-completion)" >&2; exit 1; }
. $bc
. "$1/nbx"
. "$1/nbxgram"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && touch prog.vb notes.txt g.grm t.cgt && mkdir sub

# The completions of the command line $1 (the last word is the one completed),
# sorted, on one line.
complete_line() {
    local line=$1
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    local fn
    fn=$(complete -p "${COMP_WORDS[0]}" | sed 's/.*-F \([^ ]*\) .*/\1/')
    "$fn" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

failed=0
while IFS='|' read -r line expected; do
    [ -z "$line" ] && continue
    got=$(complete_line "$line")
    if [ "$got" != "$expected" ]; then
        echo "'$line': got '$got', expected '$expected'"
        failed=1
    fi
done <<'CASES'
nbx |--help --version check dap lesson list lsp run tokens trace tree
nbx dap --|--data-dir --help
nbx t|tokens trace tree
nbx run --e|--error-format
nbx run --error-format |gnu system
nbx check --|--data-dir --error-format --help
nbx check --s|
nbx tree --l|--library
nbx run --max-steps |
nbx run |prog.vb sub
nbx lesson |--help check
nbxgram --d|--dot --dump
nbxgram --dot |dfa lalr
nbxgram --v|--version
nbxgram |g.grm sub
nbxgram --dump |sub t.cgt
nbxgram g.grm -o |sub t.cgt
nbxgram --parse t.cgt |g.grm notes.txt prog.vb sub t.cgt
CASES
exit $failed
