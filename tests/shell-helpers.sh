# shellcheck shell=bash
# What the shell checks share (tests/tst_startscript.sh, scripts/check-package.sh source it): the
# lines that report a check, and a wait that ends at its outcome. A check that sets check_label
# first has its lines start with it.

# fail MESSAGE...: reports a check that did not hold and ends the check with exit status 1.
fail() {
    printf '%sFAIL: %s\n' "${check_label:-}" "$*" >&2
    exit 1
}

# pass MESSAGE...: reports a check that held.
pass() { printf '%sPASS: %s\n' "${check_label:-}" "$*"; }

# wait_for SECONDS COMMAND...: polls until the command succeeds; false when SECONDS pass first.
wait_for() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.1
    done
}
