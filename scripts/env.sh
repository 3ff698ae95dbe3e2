# Sourced by the scripts: puts a Node.js fetched by setup on the PATH.
if [[ -x "$(dirname "${BASH_SOURCE[0]}")/../.tools/node/bin/node" ]]; then
  PATH="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/.tools/node/bin:$PATH"
  export PATH
fi
