#!/usr/bin/env bash
# Fails when a C++ source file of the repository differs from what
# .clang-format asks for. Pinned to Debian 12's clang-format-14, so that
# every machine agrees on the layout; `clang-format-14 -i FILE` fixes one.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror
echo "check-format: every source file is formatted"
