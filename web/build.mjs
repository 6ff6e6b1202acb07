// Bundles the page into a site folder beside the WebAssembly module:
//   node build.mjs SITE_DIR
// app.js (the page), worker.js (the machine's thread) and layout.js (Graphviz, which
// lays out the automaton) come from src/ through esbuild; static/ is copied; sw.js
// learns the list of files to keep offline.
import { build } from "esbuild";
import { createHash } from "node:crypto";
import { copyFileSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const site = process.argv[2];
if (!site) {
  console.error("usage: node build.mjs SITE_DIR");
  process.exit(64);
}

await build({
  entryPoints: {
    app: join(here, "src/main.js"), worker: join(here, "src/worker.js"), layout: join(here, "src/layout.js"),
  },
  outdir: site,
  bundle: true,
  minify: true,
  format: "iife",
  target: ["chrome100", "firefox100", "safari16"],
  legalComments: "none",
  logLevel: "warning",
});

for (const f of ["index.html", "style.css"]) copyFileSync(join(here, "static", f), join(site, f));

const files = readdirSync(site).filter((f) => /\.(html|css|js|wasm)$/.test(f) && f !== "sw.js").sort();
const hash = createHash("sha256");
for (const f of files) hash.update(readFileSync(join(site, f)));
const sw = readFileSync(join(here, "static/sw.js"), "utf8")
  .replace("__VERSION__", "nbx-" + hash.digest("hex").slice(0, 12))
  .replace("__FILES__", JSON.stringify(["./", ...files]));
writeFileSync(join(site, "sw.js"), sw);
