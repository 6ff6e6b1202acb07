#!/usr/bin/env bash
# Packages the VS Code extension as a .vsix with @vscode/vsce (as locked in
# package-lock.json). The extension is put together in a folder beside the .vsix,
# with the TextMate grammar made anew from data/nbx.grm and the project's LICENSE,
# so that the source tree is not written.
#   editors/vscode/build-vsix.sh [OUT.vsix]   (default: build-vscode/nimbracomp3.vsix)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../build-vscode/nimbracomp3.vsix}
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
stage=$(dirname "$out")/vscode-extension
mkdir -p "$stage"
cp "$here"/package.json "$here"/package-lock.json "$here"/extension.js "$here"/language-configuration.json \
   "$here"/README.md "$here"/.vscodeignore "$stage"/
cp "$here"/../../LICENSE "$stage"/LICENSE
node "$here"/gen-grammar.js --out "$stage"/syntaxes/nimbracomp3.tmLanguage.json
cd "$stage"
npm ci --no-audit --no-fund --loglevel=error
rm -f "$out"
npx --no-install vsce package --no-dependencies --allow-missing-repository --out "$out"
test -s "$out"
echo "wrote $out"
