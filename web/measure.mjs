// Figures of the browser workbench, measured in Debian's chromium on the built site:
//   node measure.mjs [WORKLOAD.vb]
// the transfer size of a first load (each file gzip-compressed as a web server sends
// it), the time from opening the page to a finished run of start.txt, and the time of
// a workload (default bench/workloads/fib.vb) run by the module in chromium beside
// the native nbx. Prints the figures; checks nothing.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { openBrowser, waitPhase } from "./test/browser.mjs";
import { nativeNbx, root } from "./test/nbx.mjs";

const workload = process.argv[2] || join(root, "bench/workloads/fib.vb");
const b = await openBrowser();
try {
  const page = await b.page();
  const files = new Map();
  page.on("response", async (r) => {
    if (!r.ok()) return;
    try {
      files.set(r.url(), gzipSync(await r.body()).length);
    } catch {
      // a response that ends with the page (the measurement is over by then)
    }
  });
  const t0 = Date.now();
  await page.goto(b.server.url);
  await page.waitForSelector("body[data-ready=true]");
  const tReady = Date.now() - t0;
  await page.keyboard.press("F5");
  await waitPhase(page, "idle");
  const tRun = Date.now() - t0;
  page.removeAllListeners("response");
  const total = [...files.values()].reduce((a, n) => a + n, 0);
  console.log(`first load: ${files.size} files, ${(total / 1024).toFixed(0)} KiB gzip`);
  for (const [url, n] of files) console.log(`  ${url.replace(b.server.url, "/")}: ${(n / 1024).toFixed(1)} KiB`);
  console.log(`open to ready: ${tReady} ms; open to a finished run of start.txt: ${tRun} ms`);

  const source = readFileSync(workload, "utf8");
  const wasm = await page.evaluate(async (src) => {
    await new Promise((ok) => {
      const s = document.createElement("script");
      s.src = "nbxweb.js";
      s.onload = ok;
      document.head.append(s);
    });
    const m = await window.createNbx();
    const t = performance.now();
    const r = JSON.parse(m.runBatch("run", src, ""));
    return { ms: performance.now() - t, out: r.out };
  }, source);
  const t = Date.now();
  const native = spawnSync(nativeNbx, ["run", workload], { encoding: "utf8" });
  const nativeMs = Date.now() - t;
  if (native.stdout !== wasm.out) throw new Error(`outputs differ: ${native.stdout} / ${wasm.out}`);
  console.log(`${workload.replace(root + "/", "")}: chromium ${(wasm.ms / 1000).toFixed(2)} s, ` +
    `native nbx ${(nativeMs / 1000).toFixed(2)} s, ratio ${(wasm.ms / nativeMs).toFixed(2)}`);
} finally {
  await b.close();
}
