// The parse walk and the grammar explorer in Debian's chromium: the Parse
// toolbar and its keys, the State tab following the walk, state numbers that open
// their state, the table's current cell, FIRST/FOLLOW, the tree that grows and
// folds, the automaton drawn by Graphviz with the current state lit, and no
// serious accessibility fault in any of them. Where
// the walk stands is asked of the module under Node.js for the same text.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { openBrowser, openPage, setProgram } from "./browser.mjs";
import { loadNbx, root } from "./nbx.mjs";

const nbx = await loadNbx();
let b;
before(async () => { b = await openBrowser(); });
after(async () => { await b?.close(); });

const sum = "x = 1 + 2 * 3\n";

// The moments of the module's own walk of text after each command.
function expected(text, commands) {
  const w = new nbx.ParseWalk();
  w.open(text);
  const moments = commands.map((c) => JSON.parse(w.command(c)));
  w.delete();
  return moments;
}

// Waits until the page has drawn the walk after `done` steps.
const walked = (page, done) => page.waitForSelector(`body[data-walk-done="${done}"]`);
const shownState = (page) => page.$eval("#stateView", (e) => Number(e.dataset.state));

test("the State tab follows the walk: the state, its items the look-ahead selects, Step Back by its unit", async () => {
  const page = await openPage(b);
  await setProgram(page, sum);
  await page.click("#tab-state");
  const commands = ["step", "step", "step", "reduction", "statement"];
  const keys = { step: "Control+F11", reduction: "Control+Shift+F11", statement: "Control+F10" };
  const moments = expected(sum, commands);
  for (let i = 0; i < commands.length; i++) {
    const m = moments[i];
    await page.keyboard.press(keys[commands[i]]);
    await walked(page, m.done);
    await page.waitForFunction((s) => document.getElementById("stateView").dataset.state === String(s), m.place.state);
    assert.equal(await page.textContent("#stateView .state-title"),
      `State ${m.place.state}  (the parse walk stands here; look-ahead ${m.place.lookahead})`);
    const selected = await page.$$eval("#stateView .items li.selected .item-rule", (l) => l.map((e) => e.textContent.trim()));
    assert.deepEqual(selected, m.view.items.filter((it) => it.selected).map((it) => it.text), `after ${commands[i]}`);
    assert.equal(await page.textContent("#parseStatus"), `Step ${m.done} of ${m.total}: ${m.step}`);
    // The editor marks the look-ahead token.
    const [l1, c1, , c2] = m.lookaheadSpan;
    assert.equal(await page.evaluate(() => document.getElementById("editor").lookaheadText()),
      sum.split("\n")[l1 - 1].slice(c1 - 1, c2 - 1));
  }
  // The look-ahead's ACTION row is marked; the dot is drawn in every item.
  assert.equal(await page.textContent("#stateView .row-table tr.current td"), moments.at(-1).place.lookahead);
  assert.equal(await page.locator("#stateView .items li").count(), moments.at(-1).view.items.length);
  // Step Back names the unit of the last command and undoes it.
  assert.match(await page.textContent("#parseBack"), /^Back: statement/);
  await page.keyboard.press("Alt+Shift+F11");
  await walked(page, moments[3].done);
  assert.match(await page.textContent("#parseBack"), /^Back: reduction/);
  await page.click("#parseBack");
  await walked(page, moments[2].done);
  assert.equal(await shownState(page), moments[2].place.state);
  // An edit makes the next command walk the new text from its start.
  await setProgram(page, "y = 2\n");
  await page.waitForFunction(() => /text changed/.test(document.getElementById("parseStatus").textContent));
  assert.equal(await page.evaluate(() => document.getElementById("editor").lookaheadText()), "");
  await page.click("#parseStep");
  await walked(page, 1);
  assert.match(await page.textContent("#parseStatus"), /^Step 1 of \d+: stack 0 \| lookahead Identifier "y"/);
});

test("clicking a state number in the Parser pane, a path or a row opens that state", async () => {
  const page = await openPage(b);
  await setProgram(page, sum);
  await page.click("#tab-parser");
  const steps = JSON.parse(nbx.frontEnd(sum)).steps;
  // The state the second step (the shift of x) enters.
  const target = steps[1][2].at(-1)[1];
  await page.locator("#parser li").nth(1).locator(`.state-link[data-state="${target}"]`).last().click();
  assert.equal(await page.getAttribute("#tab-state", "aria-selected"), "true");
  await page.waitForFunction((s) => document.getElementById("stateView").dataset.state === String(s), target);
  assert.match(await page.textContent("#stateView .state-title"), new RegExp(`^State ${target}\\b`));
  assert.match(await page.textContent("#stateView .items"), /<Name> ::= Identifier •/);
  // The path back to state 0 is links too, and so is a shift's target; the keyboard reaches them.
  await page.locator('#stateView .state-path .state-link[data-state="0"]').focus();
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.getElementById("stateView").dataset.state === "0");
  assert.match(await page.textContent("#stateView .items li:first-child"), /\(Start\) ::= • <Program>\s*\{\(EOF\)\}/);
  await page.fill("#stateNumber", "7");
  await page.press("#stateNumber", "Enter");
  await page.waitForFunction(() => document.getElementById("stateView").dataset.state === "7");
  // During a walk the Parser pane marks the step taken last.
  await page.click("#tab-parser");
  for (let i = 0; i < 3; i++) await page.keyboard.press("Control+F11");
  await walked(page, 3);
  await page.waitForSelector("#parser li.current");
  assert.equal(await page.locator("#parser li.current").count(), 1);
  assert.equal(await page.textContent("#parser li.current"), `3  ${steps[2][0]}`);
});

test("the table marks the walk's row and column; FIRST/FOLLOW lists every nonterminal", async () => {
  const page = await openPage(b);
  await setProgram(page, sum);
  const [, , m] = expected(sum, ["step", "step", "step"]);
  for (let i = 0; i < 3; i++) await page.keyboard.press("Control+F11");
  await walked(page, 3);
  await page.click("#tab-table");
  await page.waitForSelector("#lalrTable tr.current-row");
  assert.equal(await page.textContent("#lalrTable tr.current-row th"), String(m.place.state));
  const t = JSON.parse(new nbx.ParseWalk().table());
  assert.equal(await page.textContent("#lalrTable thead th.current-col"), m.place.lookahead);
  assert.equal(await page.textContent("#lalrTable tr.current-row td.current-col"), t.rows[m.place.state][m.place.column]);
  assert.equal(await page.locator("#lalrTable tbody tr").count(), t.rows.length);
  // The current cell is scrolled into view inside the table's own scroller.
  const seen = await page.$eval("#lalrTable tr.current-row td.current-col", (td) => {
    const a = td.getBoundingClientRect();
    const s = document.getElementById("tableScroll").getBoundingClientRect();
    return a.top >= s.top && a.bottom <= s.bottom && a.left >= s.left && a.right <= s.right;
  });
  assert.ok(seen);
  await page.click("#tab-sets");
  await page.waitForSelector("#sets table");
  const g = JSON.parse(new nbx.ParseWalk().grammar());
  assert.equal(await page.locator("#sets tbody tr").count(), g.sets.first.length);
  const name = await page.$$eval("#sets tbody tr", (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent))
    .find((r) => r[0] === "<Name>"));
  assert.deepEqual(name, ["<Name>", "", "{Identifier}", `{${new Map(g.sets.follow).get("<Name>").join(", ")}}`]);
});

test("the Parse Tree grows during the walk and folds its one-child chains when asked", async () => {
  const page = await openPage(b);
  await setProgram(page, sum);
  await page.click("#tab-tree");
  const items = () => page.$$eval("#tree li", (l) => l.map((e) => e.textContent));
  assert.equal(await page.isChecked("#foldChains"), false, "unfolded by default");
  await page.keyboard.press("Control+F11");
  await walked(page, 1);
  await page.keyboard.press("Control+F11");
  await walked(page, 2);
  await page.waitForFunction(() => document.querySelectorAll("#tree li").length === 2);
  assert.deepEqual(await items(), ["<Top Lines> ::= ", 'Identifier "x"']);
  assert.equal(await page.textContent("#tree li.current"), 'Identifier "x"');
  await page.keyboard.press("Control+F6");
  const [m] = expected(sum, ["continue"]);
  await walked(page, m.done);
  await page.waitForFunction((n) => document.querySelectorAll("#tree li").length === n, m.forest.length);
  await page.check("#foldChains");
  await page.waitForFunction((n) => document.querySelectorAll("#tree li").length < n, m.forest.length);
  const folded = await items();
  assert.ok(folded.includes('<Add Expr> … Integer "1"  (10 nodes folded)'), JSON.stringify(folded));
  assert.match(await page.textContent("#treeNote"), /after step \d+ of \d+: the stack holds 1 tree\./);
});

test("the Automaton tab draws the neighbourhood with Graphviz, the current state lit; a state opens by click", async () => {
  const page = await openPage(b);
  await setProgram(page, sum);
  const moments = expected(sum, ["step", "step", "step"]);
  for (let i = 0; i < 3; i++) await page.keyboard.press("Control+F11");
  await walked(page, 3);
  await page.click("#tab-automaton");
  const state = moments[2].place.state;
  await page.waitForSelector("#automaton svg g.node.current", { timeout: 20000 });
  assert.equal(await page.textContent("#automaton g.node.current title"), String(state));
  // Lit by the DOT's fill colour, the only filled box.
  assert.deepEqual(await page.$$eval("#automaton g.node polygon[fill]:not([fill=none])", (p) =>
    p.map((e) => [e.closest("g.node").dataset.state, e.getAttribute("fill")])), [[String(state), "#ffe08a"]]);
  const drawn = await page.locator("#automaton g.node").count();
  assert.ok(drawn > 1, String(drawn));
  // One more step: the drawing follows the walk.
  await page.keyboard.press("Control+F11");
  const next = expected(sum, ["step", "step", "step", "step"])[3].place.state;
  await page.waitForFunction((s) => document.querySelector("#automaton g.node.current title")?.textContent === String(s),
    next, { timeout: 20000 });
  // A state of the drawing opens in the State tab.
  const other = await page.$eval("#automaton g.node:not(.current)", (g) => g.dataset.state);
  await page.click(`#automaton g.node[data-state="${other}"]`);
  await page.waitForFunction((s) => document.getElementById("stateView").dataset.state === s, other);
  // A wider neighbourhood, then the whole automaton, on request.
  await page.click("#tab-automaton");
  const near = await page.locator("#automaton g.node[data-state]").count();
  await page.selectOption("#radiusAutomaton", "2");
  await page.waitForFunction((n) => document.querySelectorAll("#automaton g.node[data-state]").length > n, near,
    { timeout: 30000 });
  assert.match(await page.textContent("#automatonNote"), new RegExp(`^State ${next} and the states within 2 edges of it`));
  await page.check("#wholeAutomaton");
  const { states } = JSON.parse(new nbx.ParseWalk().grammar());
  await page.waitForFunction((n) => document.querySelectorAll("#automaton g.node[data-state]").length === n, states,
    { timeout: 60000 });
  assert.equal(await page.textContent("#automaton g.node.current title"), String(next));
});

test("the explorer's panes are readable at desktop and phone sizes (screenshots)", async () => {
  const dir = join(root, "build-web/screenshots");
  mkdirSync(dir, { recursive: true });
  for (const [name, viewport] of [["desktop", { width: 1600, height: 1000 }], ["phone", { width: 390, height: 844 }]]) {
    const page = await openPage(b, "", { viewport });
    await setProgram(page, sum);
    for (let i = 0; i < 6; i++) await page.keyboard.press("Control+Shift+F11");
    await walked(page, expected(sum, Array(6).fill("reduction"))[5].done);
    for (const tab of ["state", "table", "automaton", "tree"]) {
      await page.click(`#tab-${tab}`);
      if (tab === "automaton") await page.waitForSelector("#automaton svg g.node.current", { timeout: 20000 });
      // No pane's text runs out of the page sideways.
      const wide = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(wide <= 0, `${name} ${tab}: ${wide}px too wide`);
      await page.screenshot({ path: join(dir, `explorer-${name}-${tab}.png`), fullPage: name === "phone" });
    }
    await page.close();
  }
});

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
for (const colorScheme of ["light", "dark"]) {
  test(`no serious accessibility violations in the walk's panes (${colorScheme})`, async () => {
    const page = await openPage(b, "", { colorScheme });
    await setProgram(page, sum);
    for (let i = 0; i < 4; i++) await page.keyboard.press("Control+Shift+F11");
    await walked(page, expected(sum, Array(4).fill("reduction"))[3].done);
    await page.addScriptTag({ content: axeSource });
    for (const tab of ["parser", "tree", "state", "table", "sets", "automaton"]) {
      await page.click(`#tab-${tab}`);
      if (tab === "automaton") await page.waitForSelector("#automaton svg g.node.current", { timeout: 20000 });
      if (tab === "table") await page.waitForSelector("#lalrTable tr.current-row");
      if (tab === "sets") await page.waitForSelector("#sets table");
      const result = await page.evaluate(() => window.axe.run(document));
      const bad = result.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
      assert.deepEqual(bad.map((v) => `${tab} ${v.id}: ${v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join(", ")}`), []);
    }
  });
}
