// Loads the WebAssembly module of a built site for the Node.js tests. The binary is
// handed over directly: the module's own loader would use fetch, which Node's
// built-in fetch cannot do for a file.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const site = resolve(process.env.NBX_SITE || join(root, "build-web/site"));
export const nativeNbx = resolve(process.env.NBX_NATIVE || join(root, "build/bin/nbx"));

export async function loadNbx() {
  const createNbx = createRequire(import.meta.url)(join(site, "nbxweb.js"));
  return createNbx({ wasmBinary: readFileSync(join(site, "nbxweb.wasm")) });
}
