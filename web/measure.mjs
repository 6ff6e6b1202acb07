// Figures of the browser workbench, measured in Debian's chromium on the built site:
//   node measure.mjs [WORKLOAD.vb]
// the transfer size of a first load (each file gzip-compressed as a web server sends
// it), the time from opening the page to a finished run of start.txt, and the time of
// a workload (default bench/workloads/fib.vb) in chromium beside the native nbx run
// just before and after it: once as the page's Run (the worker's slices of the fast
// loop), once as a single call of the module on the page's thread. Prints the
// figures; checks nothing.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { openBrowser, setProgram, waitPhase } from "./test/browser.mjs";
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
  const native = () => {
    const t = Date.now();
    const r = spawnSync(nativeNbx, ["run", workload], { encoding: "utf8" });
    return { ms: Date.now() - t, out: r.stdout };
  };
  const name = workload.replace(root + "/", "");
  const compare = (what, ms, out, n1, n2) => {
    if (out !== n1.out) throw new Error(`outputs differ: ${n1.out} / ${out}`);
    const nativeMs = (n1.ms + n2.ms) / 2;
    console.log(`${name}, ${what}: chromium ${(ms / 1000).toFixed(2)} s, native nbx ${(nativeMs / 1000).toFixed(2)} s, ` +
      `ratio ${(ms / nativeMs).toFixed(2)}`);
  };

  // The page's Run: compiled and run in the worker, output shown.
  await setProgram(page, source);
  let n1 = native();
  let t = Date.now();
  await page.keyboard.press("F5");
  await waitPhase(page, "idle", 600000);
  const runMs = Date.now() - t;
  compare("the page's Run", runMs, await page.textContent("#output"), n1, native());

  n1 = native();
  const wasm = await page.evaluate(async (src) => {
    await new Promise((ok) => {
      const s = document.createElement("script");
      s.src = "nbxweb.js";
      s.onload = ok;
      document.head.append(s);
    });
    const m = await window.createNbx();
    const t0 = performance.now();
    const r = JSON.parse(m.runBatch("run", src, ""));
    return { ms: performance.now() - t0, out: r.out };
  }, source);
  compare("one call on the page's thread", wasm.ms, wasm.out, n1, native());
} finally {
  await b.close();
}
