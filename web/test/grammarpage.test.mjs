// Any grammar in the page, in Debian's chromium: a .grm file opened (and a source
// typed into the Grammar editor), its conflict with the actions and the one taken,
// the counterexample's two trees side by side and the conflicting table cell; an
// input parsed and walked with that grammar alone, the step in the resolved cell
// marked; the syntax-error states, one opened by a click; the screenshots. What
// the page shows is compared with the module's own answers under Node.js.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { openBrowser, openPage } from "./browser.mjs";
import { loadNbx, root } from "./nbx.mjs";

const nbx = await loadNbx();
let b;
before(async () => { b = await openBrowser(); });
after(async () => { await b?.close(); });

const danglingElse = "token C = 'c';\nwhitespace Blank = {whitespace}+;\n" +
  "<S> ::= 'if' C 'then' <S> | 'if' C 'then' <S> 'else' <S> | 'x';\n";
const sum = "token Id = {letter}+;\nwhitespace Blank = {whitespace}+;\n<E> ::= <E> '+' <E> | Id;\n";
const input = "if c then if c then x else x";

function moduleGrammar(source, name) {
  const w = new nbx.ParseWalk();
  const g = JSON.parse(w.useGrammar(source, name));
  return { w, g };
}

async function openGrammarFile(page, name, source) {
  await page.click("#tab-grammar");
  await page.setInputFiles("#grammarFile", { name, mimeType: "text/plain", buffer: Buffer.from(source) });
  await page.waitForSelector(`#grammarSummary[data-grammar="${name}"]`);
}

test("a .grm file with a conflict: the conflict, its two trees, its table cell, an input walked with it", async () => {
  const { w, g } = moduleGrammar(danglingElse, "de.grm");
  const [c] = g.conflicts;
  const page = await openPage(b);
  await openGrammarFile(page, "de.grm", danglingElse);
  assert.equal(await page.inputValue("#grammarSource"), danglingElse);
  assert.equal(await page.textContent("#grammarSummary"), g.summary);
  assert.deepEqual(await page.$$eval("#grammarRules li", (l) => l.map((e) => e.textContent)), g.rules);
  assert.ok((await page.textContent("#grammarMessages")).includes("shift-reduce conflict on lookahead else"));

  // The conflict: both actions, the shift taken; the input and the two derivations side by side.
  const box = page.locator("#grammarConflicts .conflict-box");
  assert.equal(await box.count(), 1);
  assert.equal(await box.locator("h5").textContent(), `shift-reduce conflict in state ${c.state} on else Table cell`);
  assert.deepEqual(await box.locator("li.taken").allTextContents(), [`${c.actions[0].text}  (taken: the conventional resolution)`]);
  assert.ok((await box.locator(".cx-input").textContent()).endsWith(c.example.input));
  const trees = box.locator(".cx-tree");
  assert.equal(await trees.count(), 2);
  for (const [i, d] of [[0, c.example.first], [1, c.example.second]]) {
    const rows = await trees.nth(i).locator("li").allTextContents();
    assert.deepEqual(rows, d.rows.map(([, text], k) => (k === d.dot ? "•" : "") + text));
  }
  const [left, right] = [await trees.nth(0).boundingBox(), await trees.nth(1).boundingBox()];
  assert.ok(right.x > left.x + left.width - 1, "the two trees stand side by side");

  // Its table cell, outlined, shows every action with the one taken.
  await box.locator("button.cell-link").click();
  const cell = page.locator("#lalrTable td.focus-cell");
  await cell.waitFor();
  assert.equal(await cell.getAttribute("data-conflict"), "true");
  const t = JSON.parse(w.table());
  assert.equal(await cell.textContent(), t.rows[c.state][c.column] + "1st taken");
  assert.match(await cell.getAttribute("title"), /^taken: shift to state \d+\nnot taken: reduce by rule 0/);
  assert.match(await page.textContent("#tableNote"), /1 conflicting cell shows all its actions/);

  // The input, walked by the Parse toolbar with this grammar alone.
  await page.click("#tab-grammar");
  await page.fill("#grammarInput", input);
  w.open(input);
  const views = JSON.parse(w.views());
  const end = JSON.parse(w.command("continue"));
  await page.keyboard.press("Control+F6");
  await page.waitForSelector(`body[data-walk-done="${end.done}"]`);
  assert.equal(await page.locator("#grammarSteps li").count(), views.steps.length);
  const resolved = page.locator("#grammarSteps li.resolved");
  assert.equal(await resolved.count(), 1);
  assert.ok((await resolved.textContent()).endsWith("◆ conflict resolved: shift over reduce by rule 0"));
  assert.deepEqual(await page.$$eval("#grammarTokens li", (l) => l.length), views.tokens.length);
  assert.equal(await page.textContent("#parseStatus"), `de.grm: Step ${end.done} of ${end.total}: ${end.step}`);
  // Back one step: the look-ahead (the last x) is marked among the input's tokens.
  await page.click("#parseBack");
  const back = JSON.parse(w.command("back"));
  await page.waitForSelector(`body[data-walk-done="${back.done}"]`);
  const la = views.tokens.find(([, , , span]) => String(span) === String(back.lookaheadSpan));
  assert.ok(la, JSON.stringify(back.lookaheadSpan));
  assert.equal(await page.getAttribute("#grammarTokens li.lookahead", "data-span"), String(la[3]));
  // The tree that grew is this grammar's.
  await page.click("#tab-tree");
  assert.equal(await page.locator("#tree li").count(), back.forest.length);
});

test("a grammar typed into the editor builds; the dialect's grammar comes back", async () => {
  const { g } = moduleGrammar(sum, "grammar");
  const page = await openPage(b);
  await page.click("#tab-grammar");
  await page.fill("#grammarSource", sum);
  await page.click("#grammarBuild");
  await page.waitForSelector(`#grammarSummary[data-grammar="grammar"]`);
  assert.equal(await page.textContent("#grammarSummary"), g.summary);
  assert.equal(await page.locator("#grammarConflicts .cx-tree").count(), 2);
  await page.click("#tab-table");
  await page.waitForSelector("#lalrTable td[data-conflict]");
  assert.equal(await page.locator("#lalrTable tbody tr").count(), g.states);
  // FIRST/FOLLOW and the automaton are this grammar's too.
  await page.click("#tab-sets");
  assert.deepEqual(await page.$$eval("#sets tbody tr", (rows) => rows.map((r) => r.cells[0].textContent)),
    g.sets.first.map(([name]) => name));
  await page.click("#tab-automaton");
  await page.click("#wholeAutomaton");
  await page.waitForFunction((n) => document.querySelectorAll("#automaton svg g.node[data-state]").length === n, g.states,
    { timeout: 20000 });
  await page.click("#tab-grammar");
  await page.click("#grammarDialect");
  await page.waitForSelector(`#grammarSummary[data-grammar="nbx.grm"]`);
  // The dialect's source is in the editor, to read or to change and build.
  // (A text area holds its line ends as LF.)
  assert.equal(await page.inputValue("#grammarSource"), nbx.readData("nbx.grm").replaceAll("\r\n", "\n"));
  assert.equal(await page.isDisabled("#grammarInput"), false);
  await page.click("#tab-table");
  await page.waitForFunction(() => document.querySelectorAll("#lalrTable tbody tr").length > 150);
  assert.equal(await page.locator("#lalrTable td[data-conflict]").count(), 0);
});

test("a conflict's other action chosen for the walk: the sum groups to the left", async () => {
  const { w } = moduleGrammar(sum, "sum.grm");
  w.choose(0, 1);
  w.open("a + b + c");
  const end = JSON.parse(w.command("continue"));
  const page = await openPage(b);
  await openGrammarFile(page, "sum.grm", sum);
  const choice = page.locator("#grammarConflicts select.choice");
  assert.equal(await choice.inputValue(), "0");
  assert.match(await choice.locator("option").first().textContent(), /^shift to state \d+ \(the conventional resolution\)$/);
  await choice.selectOption("1");
  await page.waitForFunction(() => document.getElementById("parseStatus").textContent.includes("the action chosen"));
  await page.fill("#grammarInput", "a + b + c");
  await page.keyboard.press("Control+F6");
  await page.waitForSelector(`body[data-walk-done="${end.done}"]`);
  const marked = page.locator("#grammarSteps li.resolved");
  assert.equal(await marked.count(), 1);
  assert.match(await marked.textContent(), /conflict: the walk takes reduce by rule 0 .* here, as chosen/);
  await page.click("#tab-tree");
  assert.deepEqual(await page.$$eval("#tree li", (l) => l.map((e) => e.textContent)), end.forest.map(([, text, , , folded]) =>
    text + (folded > 1 ? `  (${folded} nodes folded)` : "")));
  assert.match(end.forest[1][1], /'\+'/, "the left operand is itself a sum");
});

test("the syntax-error states of an opened grammar and of the dialect; a click opens the state", async () => {
  const page = await openPage(b);
  // The dialect's first.
  await page.click("#tab-errors");
  await page.waitForSelector("#errorList li", { timeout: 30000 });
  const dialect = JSON.parse(new nbx.ParseWalk().errors());
  assert.equal(await page.locator("#errorList li").count(), dialect.entries.length);
  await openGrammarFile(page, "de.grm", danglingElse);
  const { w } = moduleGrammar(danglingElse, "de.grm");
  const e = JSON.parse(w.errors());
  await page.click("#tab-errors");
  await page.waitForFunction((n) => document.querySelectorAll("#errorList li").length === n &&
    document.getElementById("errorsNote").textContent.length > 0, e.entries.length);
  assert.ok((await page.textContent("#errorsNote")).startsWith(e.note));
  const entry = e.entries[1];
  const li = page.locator("#errorList li").nth(1);
  assert.equal(await li.textContent(),
    `State ${entry.state} after: ${entry.input.join(" ")}expected: ${entry.expected.join(" ")}`);
  await li.locator("button.state-link").click();
  await page.waitForSelector(`#stateView[data-state="${entry.state}"]`);
  assert.equal(await page.getAttribute("#tab-state", "aria-selected"), "true");
});

test("the Grammar and Syntax errors tabs are readable at desktop and phone sizes (screenshots)", async () => {
  const dir = join(root, "build-web/screenshots");
  mkdirSync(dir, { recursive: true });
  for (const [name, viewport] of [["desktop", { width: 1600, height: 1000 }], ["phone", { width: 390, height: 844 }]]) {
    const page = await openPage(b, "", { viewport });
    await openGrammarFile(page, "de.grm", danglingElse);
    await page.fill("#grammarInput", input);
    for (let i = 0; i < 8; i++) await page.keyboard.press("Control+F11");
    await page.waitForSelector('body[data-walk-done="8"]');
    for (const tab of ["grammar", "errors", "table", "legend"]) {
      await page.click(`#tab-${tab}`);
      if (tab === "errors") await page.waitForSelector("#errorList li");
      if (tab === "table") await page.waitForSelector("#lalrTable td[data-conflict]");
      const wide = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(wide <= 0, `${name} ${tab}: ${wide}px too wide`);
      await page.screenshot({ path: join(dir, `grammar-${name}-${tab}.png`), fullPage: name === "phone" });
    }
    // The counterexample's trees, whole.
    await page.click("#tab-grammar");
    await page.locator("#grammarConflicts .conflict-box").screenshot({ path: join(dir, `grammar-${name}-conflict.png`) });
    await page.click("#tab-state");
    await page.fill("#stateNumber", "6");
    await page.click("#stateGo");
    await page.waitForSelector('#stateView[data-state="6"]');
    await page.screenshot({ path: join(dir, `grammar-${name}-state.png`), fullPage: name === "phone" });
    await page.close();
  }
});

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
for (const colorScheme of ["light", "dark"]) {
  test(`no serious accessibility violations in the Grammar and Syntax errors tabs (${colorScheme})`, async () => {
    const page = await openPage(b, "", { colorScheme });
    await openGrammarFile(page, "de.grm", danglingElse);
    await page.fill("#grammarInput", input);
    for (let i = 0; i < 8; i++) await page.keyboard.press("Control+F11");
    await page.waitForSelector('body[data-walk-done="8"]');
    await page.addScriptTag({ content: axeSource });
    for (const tab of ["grammar", "errors", "table", "state"]) {
      await page.click(`#tab-${tab}`);
      if (tab === "errors") await page.waitForSelector("#errorList li");
      if (tab === "table") await page.waitForSelector("#lalrTable td[data-conflict]");
      const result = await page.evaluate(() => window.axe.run(document));
      const bad = result.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
      assert.deepEqual(bad.map((v) => `${tab} ${v.id}: ${v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join(", ")}`), []);
    }
  });
}
