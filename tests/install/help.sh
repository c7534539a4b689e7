# shellcheck shell=bash
# Sourced by the tests here: what lokracalc-cli's --help (CLI11's layout)
# lists, read independently of the completion's own reading of it.

# help_subcommands CLI: the commands, one per line.
help_subcommands() {
  "$1" --help | awk '/^Commands:/ { on = 1; next } on && !/^ / { on = 0 } on && /^  [^ ]/ { print $1 }'
}

# help_options CLI [SUBCOMMAND]: every option name (-h and --help apart).
help_options() {
  "$@" --help | awk '/^Options:/ { on = 1; next } on && !/^ / { on = 0 }
                     on && /^  -/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }'
}

# help_choices CLI SUBCOMMAND OPTION: the values --help lists as {a,b,c}, one line.
help_choices() {
  "$1" "$2" --help | sed -nE "s/^  (-[a-z],)?$3 [^{]*\{([^}]*)\}.*/\2/p" | tr , ' '
}

# help_description CLI SUBCOMMAND OPTION: the option's description text.
help_description() {
  "$1" "$2" --help | awk -v opt="$3" '/^  -/ { on = ($1 == opt || $1 ~ (","opt"$")) }
                                      on { sub(/^  -[^ ]*( [^ ]+)*  +/, ""); sub(/^ +/, ""); print; exit }'
}
