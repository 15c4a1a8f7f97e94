# Shared by the scripts: project root, build jobs and ccache settings.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
# Paths below the project root hash alike in every clone, so a fresh clone
# reuses the cache.
export CCACHE_BASEDIR="$root"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/nurv-ccache}"
# Precompiled headers need these for ccache to hit.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
