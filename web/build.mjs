// Bundles the page into a site folder beside the WebAssembly module:
//   node build.mjs SITE_DIR
// app.js (the page), worker.js (the machine's thread) and layout.js (Graphviz, which
// lays out the automaton) come from src/ through esbuild; static/ is copied; sw.js
// learns the list of files to keep offline.
import { build } from "esbuild";
import { createHash } from "node:crypto";
import { copyFileSync, existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const site = process.argv[2];
if (!site) {
  console.error("usage: node build.mjs SITE_DIR");
  process.exit(64);
}

const result = await build({
  entryPoints: {
    app: join(here, "src/main.js"), worker: join(here, "src/worker.js"), layout: join(here, "src/layout.js"),
  },
  outdir: site,
  bundle: true,
  minify: true,
  format: "iife",
  target: ["chrome100", "firefox100", "safari16"],
  legalComments: "none",
  metafile: true,
  logLevel: "warning",
});

// The licences of the packages bundled into the page, in one file beside it: the
// bundles are minified, so the notices their licences ask to keep live there.
const packages = new Set();
for (const input of Object.keys(result.metafile.inputs)) {
  const m = input.match(/node_modules\/((?:@[^/]+\/)?[^/]+)\//);
  if (m) packages.add(m[1]);
}
let notices = "Packages bundled into this page and their licences.\n";
for (const name of [...packages].sort()) {
  const dir = join(here, "node_modules", name);
  const { version, license } = JSON.parse(readFileSync(join(dir, "package.json"), "utf8"));
  const file = readdirSync(dir).find((f) => /^(licen[cs]e|copying)(\.(md|txt))?$/i.test(f));
  notices += `\n=== ${name} ${version} (${license})\n\n`;
  notices += file && existsSync(join(dir, file)) ? readFileSync(join(dir, file), "utf8").trim() + "\n"
    : `See the ${license} licence; the package carries no licence file.\n`;
}
writeFileSync(join(site, "licenses.txt"), notices);

for (const f of ["index.html", "style.css"]) copyFileSync(join(here, "static", f), join(site, f));

const files = readdirSync(site).filter((f) => /\.(html|css|js|wasm|txt)$/.test(f) && f !== "sw.js").sort();
const hash = createHash("sha256");
for (const f of files) hash.update(readFileSync(join(site, f)));
const sw = readFileSync(join(here, "static/sw.js"), "utf8")
  .replace("__VERSION__", "nbx-" + hash.digest("hex").slice(0, 12))
  .replace("__FILES__", JSON.stringify(["./", ...files]));
writeFileSync(join(site, "sw.js"), sw);
