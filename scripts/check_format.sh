#!/usr/bin/env bash
# Checks that every C++ file of the tree is formatted as .clang-format says (clang-format-14, no changes
# made); prints what would change and fails if anything would. With --fix, formats the files instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format-14 -i "${files[@]}"
  exit 0
fi
clang-format-14 --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files as .clang-format says"
