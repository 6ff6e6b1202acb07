// The page in Debian's chromium: running, errors, stepping, Stop, the boxes, share
// links and accessibility; screenshots of a desktop and a phone window go to
// build/screenshots/.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { caretRow, openBrowser, openPage, programText, setProgram, waitPhase } from "./browser.mjs";
import { nativeNbx, root } from "./nbx.mjs";

let b;
before(async () => { b = await openBrowser(); });
after(async () => { await b?.close(); });

const output = (page) => page.textContent("#output");
const logText = (page) => page.textContent("#log");
const startTxt = join(root, "data/start.txt");

test("start.txt opens in the editor and runs with the output nbx prints", async () => {
  const page = await openPage(b);
  assert.equal(await programText(page), readFileSync(startTxt, "utf8").replace(/\r\n/g, "\n"));
  await page.keyboard.press("F5");
  await waitPhase(page, "idle");
  const native = spawnSync(nativeNbx, ["run", startTxt], { encoding: "utf8" });
  assert.equal(native.status, 0);
  assert.equal(await output(page), native.stdout);
  assert.match(await page.textContent("#status"), /ended/);
  assert.match(await page.textContent("#bytecode"), /IEND/);
  assert.match(await page.textContent("#symbols"), /Square/);
});

const errorCases = [
  { what: "a syntax error", program: "Dim a\nDim b\na = = 1\n", text: /SYNTAX ERROR\. Line:3, Column:5/, row: 3 },
  { what: "a compiler error", file: "examples/errors/e06_not_defined.vb", text: /Compiler Error: \(6\) Variable\/Function Not Defined Line: 3 Col: 13/, row: 3 },
  { what: "a run-time error", program: 'Dim a\na = 1\nprint("before")\na = a & "x"\n', text: /Runtime Error: \(1\) Type Mismatch Line: 4/, row: 4 },
];
for (const c of errorCases) {
  test(`${c.what} shows in the log and takes the caret to its line`, async () => {
    const page = await openPage(b);
    await setProgram(page, c.program ?? readFileSync(join(root, c.file), "utf8"));
    await page.keyboard.press("F5");
    const link = page.locator("#log .log-link", { hasText: c.text });
    await link.waitFor();
    await page.keyboard.press("Control+Home");
    assert.equal(await caretRow(page), 1);
    await link.click();
    assert.equal(await caretRow(page), c.row);
    await waitPhase(page, "idle");
  });
}

test("a breakpoint in a procedure stops there with named cells; step line and continue go on", async () => {
  const page = await openPage(b);
  await setProgram(page, "Dim total\nFunction Twice(ByVal n)\n    Twice = n * 2\nEnd Function\ntotal = Twice(21)\nprint(cstr(total))");
  await page.click(".cm-line:nth-child(3)");
  await page.keyboard.press("F9");
  assert.equal(await page.locator(".cm-breakpoint-dot:visible").count(), 1);
  await page.keyboard.press("F5");
  await waitPhase(page, "paused");
  assert.match(await page.textContent("#status"), /Breakpoint at line 3/);
  assert.equal(await page.locator(".cm-exec-line").textContent(), "    Twice = n * 2");
  const names = await page.$$eval("#stackVar tbody tr td:nth-child(2)", (t) => t.map((td) => td.textContent));
  assert.ok(names.includes("n") && names.includes("total"), `names ${names}`);
  assert.match(await page.textContent("#stackAddr"), /return addr/);
  assert.equal(await page.locator("#bytecode li.current").count(), 1);
  await page.keyboard.press("F10");
  await waitPhase(page, "paused");
  assert.doesNotMatch(await page.textContent("#status"), /line 3$/);
  await page.click("#continue");
  await waitPhase(page, "idle");
  assert.equal(await output(page), "42\n");
});

test("step instruction from the start shows the machine before the first instruction, then after it", async () => {
  const page = await openPage(b);
  await setProgram(page, 'print("a")\nprint("b")');
  await page.keyboard.press("F11");
  await waitPhase(page, "paused");
  assert.match(await page.textContent("#status"), /^Ready to step at line 1$/);
  const first = await page.textContent("#bytecode li.current");
  await page.keyboard.press("F11");
  await page.waitForFunction((f) => document.querySelector("#bytecode li.current")?.textContent !== f, first);
  await page.keyboard.press("Shift+F5");
  await waitPhase(page, "idle");
});

test("Stop ends While True within a second, answered by the machine", async () => {
  const page = await openPage(b);
  await setProgram(page, "Dim i = 0\nWhile True\n    i = i + 1\nWend");
  await page.keyboard.press("F5");
  await waitPhase(page, "running");
  await page.waitForTimeout(300);
  await page.keyboard.press("Shift+F5");
  await waitPhase(page, "idle", 1000);
  assert.match(await logText(page), /Runtime Error: \(12\) Run stopped by request Line: [34]/);
});

test("Pause holds an endless loop where it is; it can be stepped and stopped", async () => {
  const page = await openPage(b);
  await setProgram(page, "Dim i = 0\nWhile True\n    i = i + 1\nWend");
  await page.keyboard.press("F5");
  await waitPhase(page, "running");
  await page.click("#pause");
  await waitPhase(page, "paused", 1000);
  assert.match(await page.textContent("#status"), /Paused at line [234]/);
  await page.keyboard.press("F10");
  await waitPhase(page, "paused");
  await page.click("#stop");
  await waitPhase(page, "idle");
});

test("inputbox and msgbox are page dialogs; the answer reaches the program", async () => {
  const page = await openPage(b);
  await setProgram(page, 'Dim a\na = inputbox("Your name?")\nmsgbox("Hello " & a)\nprint("[" & a & "]")');
  await page.keyboard.press("F5");
  const box = page.locator("#box[open]");
  await box.waitFor();
  assert.equal(await page.textContent("#boxText"), "Your name?");
  await page.fill("#boxInput", "Ada");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.querySelector("#boxText").textContent === "Hello Ada");
  assert.equal(await page.locator("#boxInput").isVisible(), false);
  await page.click("#boxOk");
  await waitPhase(page, "idle");
  assert.equal(await output(page), "[Ada]\n");
});

test("a share link brings the program back", async () => {
  const program = 'Rem shared\nprint("über & more")\nprint("' + "x".repeat(300) + '")';
  const page = await openPage(b);
  await setProgram(page, program);
  await page.click("#share");
  await page.locator("#shareDialog[open]").waitFor();
  const link = await page.inputValue("#shareLink");
  assert.match(link, /#code=[A-Za-z0-9_-]+$/);
  assert.ok(link.length < program.length, "the program is compressed");
  const other = await openPage(b, link.slice(link.indexOf("#")));
  assert.equal(await programText(other), program);
});

test("the Examples menu loads an example", async () => {
  const page = await openPage(b);
  await page.selectOption("#examples", "hello.vb");
  await page.waitForFunction(() => document.querySelector("#status").textContent === "Example loaded");
  assert.equal(await programText(page), readFileSync(join(root, "examples/hello.vb"), "utf8").replace(/\r\n/g, "\n"));
});

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
for (const colorScheme of ["light", "dark"]) {
  test(`no serious accessibility violations (${colorScheme}, after a run stopped at a breakpoint)`, async () => {
    const page = await openPage(b, "", { colorScheme });
    await page.click(".cm-line:nth-child(9)");
    await page.keyboard.press("F9");
    await page.keyboard.press("F5");
    await waitPhase(page, "paused");
    await page.addScriptTag({ content: axeSource });
    const result = await page.evaluate(() => window.axe.run(document));
    const bad = result.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
    assert.deepEqual(bad.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`), []);
  });
}

test("screenshots at desktop and phone size", async () => {
  const dir = join(root, "build/screenshots");
  mkdirSync(dir, { recursive: true });
  for (const [name, viewport, colorScheme] of [["web-desktop", { width: 1280, height: 800 }, "light"],
    ["web-desktop-dark", { width: 1280, height: 800 }, "dark"], ["web-phone", { width: 390, height: 844 }, "light"]]) {
    const page = await openPage(b, "", { viewport, colorScheme, deviceScaleFactor: 1 });
    await page.click(".cm-line:nth-child(9)");
    await page.keyboard.press("F9");
    await page.keyboard.press("F5");
    await waitPhase(page, "paused");
    const file = join(dir, name + ".png");
    await page.screenshot({ path: file, fullPage: name === "web-phone" });
    assert.ok(readFileSync(file).length > 10000);
  }
});
