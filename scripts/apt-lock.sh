# Sourced by the scripts that call apt-get (setup.sh, windows.sh): runs apt-get so that it waits
# for apt's locks, for a bounded time, where another apt holds them. A desktop's unattended
# upgrades hold them for minutes, and apt-get alone gives up at once.
#
# apt waits for the dpkg frontend lock itself, for as long as DPkg::Lock::Timeout says, but not
# for the locks of its lists and its downloads, which an `apt-get update` elsewhere holds: those
# are tried again here, until the same limit. The first try does not wait, so that a held lock
# is said before it is waited for; one that never comes ends the script with one line.

# How long an apt-get call waits for apt's locks in all; KESTRAVO_APT_LOCK_TIMEOUT sets another.
APT_LOCK_TIMEOUT="${KESTRAVO_APT_LOCK_TIMEOUT:-600}" # seconds
APT_LOCK_POLL=1 # second between two tries while a lock that apt does not wait for is held
# What apt-get says when a lock is held: the frontend lock, another of its own, a directory's.
APT_LOCK_HELD='Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock'

# apt_waiting_for_lock COMMAND...: runs COMMAND, an apt-get command line (after sudo or env, if
# any), with DPkg::Lock::Timeout added. Returns its status; exits with one line on standard
# error when a lock is still held after APT_LOCK_TIMEOUT seconds.
apt_waiting_for_lock() {
    local deadline=$((SECONDS + APT_LOCK_TIMEOUT))
    local waiting=0 timeout errors status
    while :; do
        timeout=$((waiting ? deadline - SECONDS : 0))
        timeout=$((timeout > 0 ? timeout : 0))
        # apt's standard error is kept to be read (its standard output goes on through).
        status=0
        { errors=$("$@" -o "DPkg::Lock::Timeout=$timeout" 2>&1 1>&3 3>&-); } 3>&1 || status=$?
        if [ "$status" -eq 0 ] || ! grep -qE "$APT_LOCK_HELD" <<<"$errors"; then
            [ -z "$errors" ] || printf '%s\n' "$errors" >&2
            return "$status"
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            local held
            held=$(grep -m1 -E "$APT_LOCK_HELD" <<<"$errors")
            echo "$0: gave up after waiting $APT_LOCK_TIMEOUT s for apt's lock (${held#E: })," \
                "run this again once the other apt has finished" >&2
            exit 1
        fi
        if [ "$waiting" -eq 0 ]; then
            echo "Waiting up to $APT_LOCK_TIMEOUT s for apt's lock, which another apt holds ..."
            waiting=1
        else
            sleep "$APT_LOCK_POLL"
        fi
    done
}
