#!/usr/bin/env bash
# Builds the user interface into ui/dist for the shell to embed. Installs the
# packages first only when node_modules is missing or older than the lock file.
set -euo pipefail
ui_dir=${1:-"$(cd "$(dirname "$0")/.." && pwd)/ui"}
cd "$ui_dir"
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
npm run build --silent
