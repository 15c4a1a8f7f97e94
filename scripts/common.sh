# Shared by the scripts: project root, build jobs and ccache settings.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# NURV_JOBS caps the build and test jobs on a machine shared by several builds.
jobs=${NURV_JOBS:-$(nproc 2>/dev/null || echo 2)}
# Paths below the project root hash alike in every clone, so a fresh clone
# reuses the cache.
export CCACHE_BASEDIR="$root"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/nurv-ccache}"
# The working directory stays out of the hash (the debug information then
# names the first clone's folders), so that another clone hits.
export CCACHE_NOHASHDIR=1
# pch_defines: the sources that use the precompiled headers come from the
# cache too.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
