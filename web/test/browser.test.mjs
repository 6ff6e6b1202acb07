// The page in Debian's chromium: running, errors and hints, stepping (line, over,
// out, back, animate), Stop and Pause (also after a box), the boxes, the front end's
// panes, the stacks of a runaway recursion, share links, the program kept over a
// reload, offline use and accessibility; screenshots of a desktop and a phone
// window go to build/screenshots/. Every word of the status line is the model's.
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

const output = (page) => page.evaluate(() => document.getElementById("output").programOutput());
// The rows the stack pane shows, each as its cells' texts.
const rows = (page, id) => page.$$eval(`#${id} tbody tr[data-cell]`, (t) => t.map((r) => [...r.cells].map((c) => c.textContent)));
const status = (page, text) => page.waitForFunction((t) => document.querySelector("#status").textContent === t, text);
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
  assert.equal(await page.textContent("#status"), "Run ended");
  assert.equal(await page.textContent("#execTitle"), "Execution Window - start.txt");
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
  await page.locator(".cm-breakpoint-dot:visible").waitFor();
  await page.keyboard.press("F5");
  await waitPhase(page, "paused");
  assert.equal(await page.textContent("#status"), "Stopped at a breakpoint on line 3");
  assert.equal(await page.locator(".cm-exec-line").textContent(), "    Twice = n * 2");
  // The stacks bottom first (cell 0 first), with the model's words for frames.
  assert.deepEqual(await rows(page, "stackVar"), [["0", "total", "empty", "0", "main"], ["1", "Twice", "empty", "0", "Twice"],
    ["2", "n", "integer", "21", "Twice"]]);
  assert.match(await page.textContent("#stackAddr"), /return addr/);
  assert.match(await page.textContent("#registers"), /^PC \d+  BP 1  Line 3$/);
  assert.equal(await page.locator("#bytecode li.current").count(), 1);
  await page.keyboard.press("F10");
  await page.waitForFunction(() => document.querySelector("#status").textContent === "At line 4");
  await page.click("#continue");
  await waitPhase(page, "idle");
  assert.equal(await output(page), "42\n");
});

test("step instruction from the start shows the machine before the first instruction, then after it", async () => {
  const page = await openPage(b);
  await setProgram(page, 'print("a")\nprint("b")');
  await page.keyboard.press("F11");
  await waitPhase(page, "paused");
  assert.equal(await page.textContent("#status"), "Watching the run: it stands before its first instruction");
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
  assert.equal(await page.textContent("#status"), "Running...", "the status follows the run");
  await page.keyboard.press("Shift+F5");
  await waitPhase(page, "idle", 1000);
  assert.match(await page.textContent("#status"), /^Stopped at line [234]$/);
  assert.doesNotMatch(await logText(page), /Runtime Error/);
});

test("Pause turns a plain run into a watched one where it is; a watched run paused can be stepped and stopped", async () => {
  const page = await openPage(b);
  await setProgram(page, 'Dim i = 0\nprint("go")\nWhile True\n    i = i + 1\nWend');
  const cells = () => page.$$eval("#stackVar tbody tr", (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
  await page.keyboard.press("F5");
  await waitPhase(page, "running");
  await page.click("#pause");
  await waitPhase(page, "paused", 5000);
  assert.match(await page.textContent("#status"), /^Paused at line [345]$/);
  assert.equal(await page.locator("#bytecode li.current").count(), 1);
  assert.ok((await cells()).some((row) => row.includes("i") && row.includes("main")), JSON.stringify(await cells()));
  assert.equal((await output(page)).match(/go/g)?.length, 1);
  // Stepping and continuing go on from there; the output stays once.
  await page.keyboard.press("F10");
  await page.waitForFunction(() => /^At line [345]$/.test(document.querySelector("#status").textContent));
  await page.keyboard.press("F6");
  await waitPhase(page, "running");
  await page.click("#stop");
  await waitPhase(page, "idle", 1000);
  assert.match(await page.textContent("#status"), /^Stopped at line [345]$/);
  assert.equal((await output(page)).match(/go/g)?.length, 1);
  // Watched: stand at the start, continue, pause, step, stop.
  await page.keyboard.press("F10");
  await waitPhase(page, "paused");
  await page.keyboard.press("F6");
  await waitPhase(page, "running");
  await page.keyboard.press("F7");
  await waitPhase(page, "paused", 1000);
  assert.match(await page.textContent("#status"), /^Paused at line [345]$/);
  await page.keyboard.press("F10");
  await page.waitForFunction(() => /^At line [345]$/.test(document.querySelector("#status").textContent));
  await page.click("#stop");
  await waitPhase(page, "idle");
});

test("Pause after an inputbox and a msgbox still turns the plain run into a watched one", async () => {
  const page = await openPage(b);
  await setProgram(page, 'Dim a, i = 0\na = inputbox("Your name?")\nmsgbox("Hi " & a)\nWhile True\n    i = i + 1\nWend');
  await page.keyboard.press("F5");
  await page.locator("#box[open]").waitFor();
  await page.fill("#boxInput", "Ada");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.querySelector("#boxText").textContent === "Hi Ada");
  await page.click("#boxOk");
  await waitPhase(page, "running");
  await page.keyboard.press("F7");
  await waitPhase(page, "paused", 5000);
  assert.match(await page.textContent("#status"), /^Paused at line [456]$/);
  assert.equal(await page.locator("#bytecode li.current").count(), 1);
  const cells = await page.$$eval("#stackVar tbody tr", (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
  assert.ok(cells.some((row) => row[1] === "a" && row[3] === '"Ada"' && row[4] === "main"), JSON.stringify(cells));
  assert.ok(cells.some((row) => row[1] === "i" && row[4] === "main"), JSON.stringify(cells));
  assert.equal(await page.locator("#box[open]").count(), 0, "no box shown again");
  await page.keyboard.press("F6");
  await waitPhase(page, "running");
  await page.keyboard.press("Shift+F5");
  await waitPhase(page, "idle", 1000);
  assert.match(await page.textContent("#status"), /^Stopped at line [456]$/);
});

test("step over, step out and step back follow the source; the byte code is decoded", async () => {
  const page = await openPage(b);
  await setProgram(page, "Dim total\nFunction Twice(ByVal n)\n    Twice = n * 2\nEnd Function\ntotal = Twice(21)\nprint(cstr(total))");
  await page.keyboard.press("F10");
  await status(page, "Watching the run: it stands before its first instruction");
  assert.match(await page.textContent("#bytecode"), /IFCALL \d+ Twice, 1 argument/);
  assert.match(await page.textContent("#bytecode"), /IBINOP \*/);
  assert.match(await page.textContent("#bytecode"), /ICONST 21 \(integer\)/);
  await page.keyboard.press("F10");
  await status(page, "At line 5");
  await page.keyboard.press("F10");
  await status(page, "At line 3");
  assert.match(await page.textContent("#stackVar"), /n.*integer.*21.*Twice/);
  const before = { code: await page.textContent("#bytecode li.current"), cells: await page.textContent("#stackVar") };
  await page.keyboard.press("F11");
  await page.waitForFunction((t) => document.querySelector("#bytecode li.current")?.textContent !== t, before.code);
  await page.keyboard.press("Shift+F11");
  await page.waitForFunction((t) => document.querySelector("#bytecode li.current")?.textContent === t, before.code);
  assert.equal(await page.textContent("#stackVar"), before.cells);
  // Shift+F10 is the browser's key for a context menu: the page takes it.
  await page.evaluate(() => {
    window.menus = 0;
    window.addEventListener("contextmenu", () => window.menus++);
  });
  // The keys as the buttons show them.
  const shownKey = async (id) => (await page.textContent(`#${id} kbd`)).replace("Ctrl", "Control");
  assert.deepEqual([await shownKey("stepOver"), await shownKey("stepOut")], ["Shift+F10", "Control+Shift+F10"]);
  await page.keyboard.press(await shownKey("stepOut"));
  await status(page, "At line 5");
  await page.keyboard.press(await shownKey("stepOver"));
  await status(page, "At line 6");
  assert.equal(await page.evaluate(() => window.menus), 0);
  await page.keyboard.press("F6");
  await waitPhase(page, "idle");
  assert.equal(await output(page), "42\n");
});

test("hints: a compile error and a run-time type mismatch get a line of advice", async () => {
  const page = await openPage(b);
  await setProgram(page, "Dim total\ntotl = 1\n");
  await page.keyboard.press("F5");
  await page.locator("#log .hint").waitFor();
  assert.match(await logText(page), /Hint: The name 'totl' is not declared here\. Did you mean 'total'\?/);
  await setProgram(page, 'Dim a\na = 1\na = a & "x"\n');
  await page.click(".cm-line:nth-child(3)");
  await page.keyboard.press("F9");
  await page.keyboard.press("F5");
  await waitPhase(page, "paused");
  await page.keyboard.press("F6");
  await page.locator("#log .hint").waitFor();
  assert.match(await logText(page), /Hint: The two sides have different types \(integer & string\)/);
  // A plain run (F5, no breakpoint) gives the same advice and the same named cells.
  await page.click("#clearBreakpoints");
  await page.waitForFunction(() => document.getElementById("editor").breakpointLines().length === 0);
  await page.keyboard.press("F5");
  await status(page, "Runtime Error: (1) Type Mismatch Line: 3");
  assert.match(await logText(page), /Hint: The two sides have different types \(integer & string\)/);
  assert.deepEqual((await rows(page, "stackVar"))[0], ["0", "a", "integer", "1", "main"]);
});

test("Tokens, Parse Tree and Parser panes; choosing a row selects its text", async () => {
  const page = await openPage(b);
  await setProgram(page, "Dim x\nx = 1 + 2 ' sum\n");
  const selected = () => page.evaluate(() => document.getElementById("editor").selectedText());
  await page.click("#tab-tokens");
  await page.locator("#tokens button", { hasText: '2:11-2:16' }).click();
  assert.equal(await selected(), "' sum");
  await page.click("#tab-tree");
  await page.locator("#tree button", { hasText: /^<Assignment> ::= / }).click();
  assert.equal(await selected(), "x = 1 + 2");
  assert.match(await page.textContent("#tree"), /<Assignment> ::= <Name> = <Expr>  2:1-2:10  @\d+/);
  await page.click("#tab-parser");
  assert.match(await page.textContent("#parser li:last-child"), /accept$/);
  await page.locator("#parser button", { hasText: /lookahead '\+'.*shift/ }).click();
  assert.equal(await selected(), "+");
  // The views follow the text.
  await setProgram(page, "y = = 1\n");
  await page.waitForFunction(() => /syntax error, expected:/.test(document.querySelector("#parser").textContent));
});

test("no lost work: the program is back after a reload; a share link comes first", async () => {
  const page = await openPage(b);
  await setProgram(page, 'print("kept")\n');
  await page.waitForFunction(() => localStorage.getItem("nimbracomp3.program") === 'print("kept")\n');
  await page.reload();
  await page.waitForSelector("body[data-ready=true]");
  assert.equal(await programText(page), 'print("kept")\n');
  await page.keyboard.press("F5");
  await waitPhase(page, "idle");
  assert.equal(await output(page), "kept\n");
  await page.click("#share");
  await page.locator("#shareDialog[open]").waitFor();
  const link = await page.inputValue("#shareLink");
  await page.keyboard.press("Escape");
  await setProgram(page, 'print("other")\n');
  await page.waitForFunction(() => localStorage.getItem("nimbracomp3.program") === 'print("other")\n');
  await page.goto("about:blank");
  await page.goto(link);
  await page.waitForSelector("body[data-ready=true]");
  assert.equal(await programText(page), 'print("kept")\n');
});

test("offline: once loaded, the page reloads and runs a program without the network", async () => {
  const page = await b.page({ serviceWorkers: "allow" });
  await page.goto(b.server.url);
  await page.waitForSelector("body[data-ready=true]");
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(async () => (await (await caches.keys()).length) > 0 &&
    (await caches.match("nbxweb.wasm")) !== undefined);
  await page.context().setOffline(true);
  await page.reload();
  await page.waitForSelector("body[data-ready=true]");
  await setProgram(page, 'print("offline " & cstr(6 * 7))');
  await page.keyboard.press("F5");
  await waitPhase(page, "idle");
  assert.equal(await output(page), "offline 42\n");
});

test("Animate steps the program to its end at the speed of the slider", async () => {
  const page = await openPage(b);
  await setProgram(page, 'print("a")\nprint("b")');
  await page.fill("#speed", "10");
  await page.keyboard.press("F8");
  await waitPhase(page, "idle", 10000);
  assert.equal(await output(page), "a\nb\n");
  assert.equal(await page.textContent("#status"), "Run ended");
});

// Finding: the page's Animate never stopped at a breakpoint.
test("Animate stops at a breakpoint, and goes on from there when asked", async () => {
  const page = await openPage(b);
  await setProgram(page, 'print("a")\nprint("b")\nprint("c")\n');
  await page.click(".cm-line:nth-child(2)");
  await page.keyboard.press("F9");
  await page.locator(".cm-breakpoint-dot:visible").waitFor();
  await page.fill("#speed", "10");
  await page.keyboard.press("F8");
  // The animation is over when its button can be pressed again.
  await page.waitForSelector("#animate:not(:disabled)", { timeout: 10000 });
  assert.equal(await page.textContent("#status"), "At line 2");
  assert.equal(await output(page), "a\n");
  assert.equal(await page.getAttribute("body", "data-phase"), "paused");
  await page.keyboard.press("F8");
  await waitPhase(page, "idle", 10000);
  assert.equal(await output(page), "a\nb\nc\n");
  assert.equal(await page.textContent("#status"), "Run ended");
});

// Finding: a runaway recursion did not end within 120 s in the page, plain or
// watched (fillStack built millions of rows, the state carried every cell):
// now it ends as nbx ends it, and the stack panes draw only the rows in view.
test("a runaway recursion ends with Out of stack space, plain and watched, its stacks drawn by window", async () => {
  const page = await openPage(b);
  const program = "Sub R(ByVal n)\n    R(n + 1)\nEnd Sub\nR(1)\n";
  const batch = spawnSync(nativeNbx, ["run", "-"], { input: program, encoding: "utf8" });
  assert.equal(batch.stderr, "Runtime Error: (1C) Out of stack space Line: 2\n");
  await setProgram(page, program);
  for (const watched of [false, true]) {
    if (watched) {
      await page.click(".cm-line:nth-child(4)");
      await page.keyboard.press("F9");
      await page.locator(".cm-breakpoint-dot:visible").waitFor();
      await page.keyboard.press("F5");
      await status(page, "Stopped at a breakpoint on line 4");
      await page.keyboard.press("F6");
    } else {
      await page.keyboard.press("F5");
    }
    await page.waitForFunction(() => /^Runtime Error/.test(document.querySelector("#status").textContent), null,
      { timeout: 60000 });
    assert.equal(await page.textContent("#status"), "Runtime Error: (1C) Out of stack space Line: 2");
    assert.equal(await page.locator("#log .log-link", { hasText: "Out of stack space" }).count(), 1);
    const count = Number(await page.getAttribute("#stackVarCount", "data-count"));
    assert.ok(count > 100000, `${count} cells`);
    // A few rows in the document, the innermost frame's among them.
    for (const id of ["stackVar", "stackAddr"]) {
      const n = await page.locator(`#${id} tbody tr`).count();
      assert.ok(n > 0 && n < 100, `${id}: ${n} rows drawn`);
    }
    const shownRows = await rows(page, "stackVar");
    assert.deepEqual(shownRows.at(-1).slice(1), ["n", "integer", shownRows.at(-1)[3], "R"]);
    assert.equal(Number(shownRows.at(-1)[0]), count - 1);
    // Scrolled to the bottom of the stack: the first call's cells.
    await page.evaluate(() => document.getElementById("stackVar").scrollToCell(0));
    await page.locator('#stackVar tbody tr[data-index="1"][data-cell]').waitFor();
    assert.deepEqual((await rows(page, "stackVar")).slice(0, 2), [["0", "R", "empty", "0", "R"], ["1", "n", "integer", "1", "R"]]);
  }
});

// Finding: Pause of a plain run that prints replayed the run from its start
// (1.4-2.3 s); now the model watches it on from where it stands.
test("Pause of a plain run that prints stands where the run was, nothing run again", async () => {
  const page = await openPage(b);
  await setProgram(page, "Dim i = 0\nWhile True\n    i = i + 1\n    print(i)\nWend\n");
  await page.keyboard.press("F5");
  await page.waitForFunction(() => document.getElementById("status").modelView()?.machine.steps > 3e6, null,
    { timeout: 20000 });
  await page.keyboard.press("F7");
  await waitPhase(page, "paused", 5000);
  assert.match(await page.textContent("#status"), /^Paused at line [2345]$/);
  assert.equal(await page.evaluate(() => document.getElementById("status").modelView().replayed), 0);
  // The output holds each number once, up to the value of i; the pane draws its end.
  const i = Number((await rows(page, "stackVar"))[0][3]);
  const lines = (await output(page)).split("\n").filter(Boolean).slice(1).map(Number);
  assert.ok([i, i - 1].includes(lines.at(-1)), `i = ${i}, last line ${lines.at(-1)}`);
  assert.ok(lines.every((n, k) => k === 0 || n === lines[k - 1] + 1), "each number once, in order");
  assert.ok((await page.textContent("#output")).length < 100000, "the pane draws the end of a long output");
  assert.match(await page.textContent("#output .output-note"), /^[\d,]+ earlier characters not shown/);
  await page.keyboard.press("Shift+F5");
  await waitPhase(page, "idle", 5000);
});

test("the panes follow the model: the frame in view, Step Back's unit, the text edited since the compilation", async () => {
  const page = await openPage(b);
  await setProgram(page, "Dim d\nSub R(ByVal n)\n    Dim here\n    here = n\n    If n < 3000 Then R(n + 1)\n    d = n\nEnd Sub\nR(1)\n");
  await page.click(".cm-line:nth-child(6)");
  await page.keyboard.press("F9");
  await page.locator(".cm-breakpoint-dot:visible").waitFor();
  await page.keyboard.press("F5");
  await status(page, "Stopped at a breakpoint on line 6");
  // Both stacks scrolled to the innermost frame: its cells in view, marked.
  const view = await page.evaluate(() => document.getElementById("status").modelView().machine);
  const varRows = await rows(page, "stackVar");
  const at = varRows.findIndex((r) => Number(r[0]) === view.frameVarFrom);
  assert.ok(at >= 0, `cell ${view.frameVarFrom} in view: ${varRows.map((r) => r[0])}`);
  assert.deepEqual(varRows.slice(at, at + 3).map((r) => r[1] + "=" + r[3]), ["R=0", "n=3000", "here=3000"]);
  assert.ok((await rows(page, "stackAddr")).some((r) => Number(r[0]) === view.frameAddrFrom));
  assert.equal(await page.locator("#stackVar tr.frame").count(), view.frameVarTo - view.frameVarFrom);
  // Step Back says the unit it goes back by.
  await page.keyboard.press("F10");
  await status(page, "At line 7");
  assert.match(await page.getAttribute("#stepBack", "title"), /: line \(Shift\+F11\)$/);
  await page.keyboard.press("F11");
  await page.waitForFunction(() => /: instruction \(/.test(document.getElementById("stepBack").title));
  await page.keyboard.press("Shift+F11");
  await page.waitForFunction(() => /: line \(/.test(document.getElementById("stepBack").title));
  await page.keyboard.press("Shift+F11");
  await status(page, "At line 6");
  // An edit: the status says the panes show the text compiled last, and the
  // listing selects no text until the next compilation.
  await page.click(".cm-line:nth-child(1)");
  await page.keyboard.press("End");
  await page.keyboard.type(", e");
  await status(page, "At line 6 (the text changed since: the panes show the text compiled last)");
  assert.equal(await page.locator(".cm-exec-line").count(), 0);
  await page.keyboard.press("Control+Home");
  await page.click("#bytecode li:nth-child(4)");
  await page.waitForSelector('body[data-pending="0"]');
  assert.equal(await page.evaluate(() => document.getElementById("editor").selectedText()), "");
  // Open: the machine panes, the listing and the breakpoints go.
  await page.selectOption("#examples", "hello.vb");
  await status(page, "No program compiled: Run compiles the text");
  assert.deepEqual([await page.textContent("#bytecode"), await page.textContent("#registers"),
    await page.locator("#stackVar tbody tr").count(), await page.locator(".cm-breakpoint-dot:visible").count()], ["", "", 0, 0]);
});

test("the Legend names instructions, operators, built-ins and types with the panes' words", async () => {
  const page = await openPage(b);
  await page.click("#tab-legend");
  const tables = await page.$$eval("#legend table", (ts) => ts.map((t) => [...t.tBodies[0].rows].map((r) => [...r.cells].map((c) => c.textContent))));
  assert.equal(tables[0].length, 16);
  assert.deepEqual(tables[0][3].slice(0, 4), ["3", "IFCALL", "3", "addr, pars"]);
  // What it does: the meaning, with both stack effects as a second line and a tooltip.
  const call = page.locator("#legend table").first().locator("tbody tr").nth(3).locator("td").nth(4);
  assert.match(await call.textContent(), /^calls the compiled Sub or Function at the target.*variable stack: .*address stack: /s);
  assert.match(await call.getAttribute("title"), /^variable stack: .+; address stack: .+/);
  assert.deepEqual(tables[3], [["0", "empty"], ["1", "integer"], ["2", "string"], ["3", "boolean"], ["4", "real"]]);
  assert.deepEqual(tables[4].map((r) => r[0]), ["main", "new frame"]);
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
  await page.waitForFunction(() => document.querySelector("#execTitle").textContent === "Execution Window - hello.vb");
  assert.equal(await programText(page), readFileSync(join(root, "examples/hello.vb"), "utf8").replace(/\r\n/g, "\n"));
  assert.equal(await page.textContent("#status"), "No program compiled: Run compiles the text");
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

// A stepped run of examples/procedures.vb inside a procedure, and the runaway
// recursion after its error, at desktop and phone size.
test("screenshots at desktop and phone size", async () => {
  const dir = join(root, "build/screenshots");
  mkdirSync(dir, { recursive: true });
  const sizes = [["desktop", { width: 1600, height: 1000 }, "light"], ["desktop-dark", { width: 1600, height: 1000 }, "dark"],
    ["phone", { width: 390, height: 844 }, "light"]];
  for (const [size, viewport, colorScheme] of sizes) {
    const page = await openPage(b, "", { viewport, colorScheme, deviceScaleFactor: 1 });
    await page.selectOption("#examples", "procedures.vb");
    await status(page, "No program compiled: Run compiles the text");
    // Step by line until the run stands in a procedure's frame.
    for (let i = 0; i < 40; i++) {
      await page.keyboard.press("F10");
      await page.waitForSelector('body[data-pending="0"][data-phase="paused"]');
      if (await page.evaluate(() => document.getElementById("status").modelView().machine.frameVarFrom > 0)) break;
    }
    assert.match(await page.textContent("#status"), /^At line \d+$/);
    assert.ok(await page.locator("#stackVar tr.frame").count() > 0, "in a procedure's frame");
    await page.screenshot({ path: join(dir, `web-${size}-procedures.png`), fullPage: size === "phone" });

    await page.click("#new");
    await setProgram(page, "Sub R(ByVal n)\n    R(n + 1)\nEnd Sub\nR(1)\n");
    await page.keyboard.press("F5");
    await status(page, "Runtime Error: (1C) Out of stack space Line: 2");
    await page.screenshot({ path: join(dir, `web-${size}-runaway.png`), fullPage: size === "phone" });
    for (const what of ["procedures", "runaway"]) assert.ok(readFileSync(join(dir, `web-${size}-${what}.png`)).length > 10000);
    await page.context().close();
  }
});
