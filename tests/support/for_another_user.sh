# For the tests that run a program as the unprivileged user "nobody" (root
# may write any file): a folder that user may reach, wherever the clone and
# the build lie (a clone in a folder only its owner may enter, as a root
# user's home is, cannot be read by nobody). Sourced by bash scripts.
UNPRIVILEGED_UID=65534
UNPRIVILEGED_GID=65534

# Runs the command that follows as the unprivileged user.
as_unprivileged() {
    setpriv --reuid=$UNPRIVILEGED_UID --regid=$UNPRIVILEGED_GID --clear-groups "$@"
}

# Every folder from the root to $1 may be entered by other users.
others_may_enter() {
    local d mode
    d=$(realpath -e "$1" 2>/dev/null) || return 1
    while :; do
        mode=$(stat -c %a "$d") || return 1
        [ $((0$mode & 1)) = 1 ] || return 1
        [ "$d" = / ] && return 0
        d=$(dirname "$d")
    done
}

# Prints a new folder, mode 755, that the unprivileged user may enter, named
# by the pattern $1 (ending in XXXXXX, as mktemp takes it): in TMPDIR where
# other users may reach it, else in /tmp. Fails, with the reason on stderr,
# where that user cannot enter it.
folder_for_unprivileged() {
    local base=${TMPDIR:-/tmp} folder
    others_may_enter "$base" || base=/tmp
    folder=$(mktemp -d -p "$base" "$1") || return 1
    chmod 755 "$folder"
    if ! as_unprivileged test -x "$folder"; then
        echo "the unprivileged user cannot enter $folder" >&2
        rm -rf "$folder"
        return 1
    fi
    echo "$folder"
}

# Puts the program $1 into the folder $2 (a hard link where it can, else a
# copy) and, when $3 is given, the files of the folder $3 (ROM images) into
# $2/roms, readable by any user.
place_for_unprivileged() {
    ln "$1" "$2/" 2>/dev/null || cp "$1" "$2/" || return 1
    [ -n "${3:-}" ] || return 0
    mkdir -m 755 "$2/roms" && find "$3" -maxdepth 1 -type f -exec cp {} "$2/roms/" \; &&
        chmod 644 "$2/roms/"*
}
