#!/usr/bin/env zsh
# zsh_complete.zsh FOLDER: for each line read on standard input, what zsh's
# completion system offers on a TAB at the end of that line, in an
# interactive zsh on a pseudo-terminal (zpty) with the completion functions
# of FOLDER first in $fpath: the matches sorted, on one line.
#
# The matches are those the completion functions add (compadd, recorded as
# it adds them); zsh shows no list (no AUTO_LIST), and the line is emptied
# after each TAB. Nothing is typed while a completion runs (completion takes
# keys typed ahead for a paste): TAB says when it is done.
emulate -L zsh
zmodload zsh/zpty || exit 2
local folder=$1 record=$(mktemp) got line
zpty shell 'zsh -f -i'
zpty -w shell 'PS1="" PS2="" RPS1=""; unsetopt auto_list beep; fpath=('${(q)folder}' $fpath)'
zpty -w shell 'autoload -Uz compinit; compinit -u -D'
# Calls that only ask (-O, -A, -D) are the functions' own business.
zpty -w shell 'compadd() { if [[ ${(j: :)@[1,(i)(-|--)]} == *-[OAD]* ]]; then builtin compadd "$@"; return; fi
  local -a m; builtin compadd -O m "$@"; print -rl -- $m >>'${(q)record}'; builtin compadd "$@"; }'
zpty -w shell 'complete-and-say() { zle complete-word; zle -M "COMP""LETED" }; zle -N complete-and-say; bindkey "^I" complete-and-say'
zpty -w shell 'print REA""DY'
zpty -r -m shell got '*READY*' || exit 2
while IFS= read -r line; do
  : >$record
  zpty -w -n shell "$line"$'\t'
  zpty -r -m shell got '*COMPLETED*' || exit 2
  zpty -w shell $'\C-u''print DO""NE'
  zpty -r -m shell got '*DONE*' || exit 2
  print -r -- ${(j: :)${(ou)${(f)"$(<$record)"}}}
done
zpty -d shell
rm -f $record
