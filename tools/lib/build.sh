# shellcheck shell=bash
# Release builds for the scripts in tools/. Source it after setting top (the source tree).
#
# QUORVEL_BUILD_DIR names the build directory (default build/release, the release preset's
# own), so that a developer can keep these builds apart from the one tools/test uses. The
# build's output goes to tools-build.log there, shown as it goes on one line of a terminal
# (tools/lib/progress.sh) and whole only when the build fails.
: "${top:?set top to the source tree before sourcing tools/lib/build.sh}"
. "$top/tools/lib/progress.sh"

# Configures and builds the two programs, the manual page and the changelog in a release build;
# prints the build directory. Fails, with the build's output on standard error, when the build
# does.
build_release() {
    local dir=${QUORVEL_BUILD_DIR:-$top/build/release}
    mkdir -p "$dir" || return 1
    : >"$dir/tools-build.log"
    if ! progress_run "tools/${0##*/}: " "$dir/tools-build.log" build_release_steps "$dir" "$@"; then
        cat "$dir/tools-build.log" >&2
        echo "build failed in $dir" >&2
        return 1
    fi
    echo "$dir"
}

# The configure and build of build_release in DIR, with the further configure options.
build_release_steps() {
    local dir=$1
    shift
    cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" &&
        cmake --build "$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
            --target quorvel quorvel-command quorvel_man_page quorvel_changelog
}
