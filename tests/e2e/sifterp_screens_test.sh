#!/usr/bin/env bash
# The help pages and the colour menu of SIFTERP in a real terminal, then Q.
source "$(dirname "$0")/lib.sh"

dir="$E2E_WORK/c"
mkdir -p "$dir"

field() { e2e_keys -l -- "$1"; e2e_keys Enter; }

e2e_start "$dir" "$SIFTER_BIN_DIR/sifterp; echo \"r\"\"c=\$?\""
e2e_wait_for "ENTER TEXT TO SEARCH FOR:"

# Help: page 1, PgDn to page 2, PgUp back, Esc to the form.
field "?"
e2e_wait_for "** HELP MENU - SIFTERP **"
e2e_expect_row 5 "TEXT MAY BE A STRING, WORD OR WORD FRAGMENT.  RESULT WILL"
e2e_expect_row 21 "ESC - CANCEL"
e2e_expect_row 21 "MORE - PgDn ↓"
e2e_keys NPage
e2e_wait_for "THIS ENTRY MUST BE THE FULL PATH OF THE FILE OR"
e2e_expect_row 21 "↑ PgUp - MORE"
e2e_keys PPage
e2e_wait_for "** HELP MENU - SIFTERP **"
e2e_keys Escape
e2e_wait_for "ENTER TEXT TO SEARCH FOR:"

# Colour menu: choice 4.
field "/c"
e2e_wait_for "COLOR SETUP"
e2e_expect_row 16 " 4.)   RED"
e2e_expect_row 19 "ENTER SELECTION NUMBER:"
e2e_expect_row 20 "Press <ENTER> after selection"
field "4"
e2e_wait_for "ENTER TEXT TO SEARCH FOR:"

field "q"
e2e_wait_for "rc=0" 10
e2e_leave_shell
e2e_pass
