// Any grammar in the module's explorer (ParseWalk.useGrammar): built with its
// conflicts resolved in memory, its conflicting cells with all their actions and
// the one taken, each conflict's counterexample as two trees, the error
// catalogue, and a text parsed and walked with the resolved table; then the
// dialect's grammar again.
import { test } from "node:test";
import assert from "node:assert/strict";
import { loadNbx } from "./nbx.mjs";

const nbx = await loadNbx();

// The dangling else of tools/nbxgram.md and the ambiguous sum.
const danglingElse = "token C = 'c';\nwhitespace Blank = {whitespace}+;\n" +
  "<S> ::= 'if' C 'then' <S> | 'if' C 'then' <S> 'else' <S> | 'x';\n";
const sum = "token Id = {letter}+;\nwhitespace Blank = {whitespace}+;\n<E> ::= <E> '+' <E> | Id;\n";
const assign = "%start <S>;\ntoken Num = {digit}+;\ntoken Id = {letter}+;\n" +
  "<S> ::= Id '=' <E>;\n<E> ::= <E> '+' Num | Num;\n";

function opened(source, name = "test.grm") {
  const w = new nbx.ParseWalk();
  const g = JSON.parse(w.useGrammar(source, name));
  return { w, g };
}
const go = (w, what) => JSON.parse(w.command(what));
// A derivation's rows as "depth:text" with the dot as "•" before its leaf.
const treeText = (d) => d.rows.map(([depth, text], i) => `${depth}:${i === d.dot ? "• " : ""}${text}`).join(" ") +
  (d.dot < 0 ? " •" : "");

test("the dangling else: one shift-reduce conflict, resolved by shifting, with a unifying counterexample", () => {
  const { w, g } = opened(danglingElse, "de.grm");
  assert.equal(g.name, "de.grm");
  assert.equal(g.dialect, false);
  assert.equal(g.built, true);
  assert.equal(g.canParse, true, g.messages);
  assert.deepEqual(g.rules, ["<S> ::= if C then <S>", "<S> ::= if C then <S> else <S>", "<S> ::= x"]);
  assert.deepEqual(g.terminals.filter(([, kind]) => kind === "terminal").map(([n]) => n), ["C", "if", "then", "else", "x"]);
  assert.deepEqual(g.terminals.filter(([, kind]) => kind === "white space").length, 1);
  assert.match(g.summary, /^de\.grm: 3 rules, \d+ LALR states, 1 conflict resolved the conventional way\.$/);
  // One message for the conflict, its counterexample's lines within it.
  assert.equal(g.messageLines.length, 1, JSON.stringify(g.messageLines));
  assert.equal(g.messageLines[0][0], "warning");
  assert.match(g.messageLines[0][1], /shift-reduce conflict on lookahead else.*\n  counterexample: if C then if C then <S> • else <S>/s);

  assert.equal(g.conflicts.length, 1);
  const [c] = g.conflicts;
  assert.equal(c.kind, "shift-reduce");
  assert.equal(c.lookahead, "else");
  assert.deepEqual(g.conflictStates, [c.state]);
  assert.deepEqual(c.actions.map((a) => a.chosen), [true, false]);
  assert.match(c.actions[0].text, /^shift to state \d+$/);
  assert.equal(c.actions[1].text, "reduce by rule 0 <S> ::= if C then <S>");
  assert.match(c.resolution, /shift to state \d+ taken \(shift over reduce\), not reduce by rule 0/);

  const x = c.example;
  assert.equal(x.unifying, true);
  assert.equal(x.input, "if C then if C then <S> • else <S>");
  // Two trees over the same leaves: the else with the inner if (shift) or the outer (reduce).
  assert.equal(treeText(x.first),
    "0:<S> 1:if 1:C 1:then 1:<S> 2:if 2:C 2:then 2:<S> 2:• else 2:<S>");
  assert.equal(treeText(x.second),
    "0:<S> 1:if 1:C 1:then 1:<S> 2:if 2:C 2:then 2:<S> 1:• else 1:<S>");
  assert.match(x.firstAction, /^shift/);
  assert.match(x.secondAction, /^reduce by rule 0/);

  // The table's conflicting cell: both actions, the shift taken first.
  const t = JSON.parse(w.table());
  assert.equal(t.conflicts.length, 1);
  const [row, column, texts, chosen, resolution] = t.conflicts[0];
  assert.equal(row, c.state);
  assert.equal(t.columns[column], "else");
  assert.equal(column, c.column);
  assert.deepEqual(texts, c.actions.map((a) => a.text));
  assert.equal(chosen, 0);
  assert.equal(resolution, c.resolution);
  assert.match(t.rows[row][column], /^s\d+\/r0$/);
  assert.equal(t.conflictNote, "1 conflicting cell shows all its actions, the one taken marked.");

  // The state view shows the same cell.
  const v = JSON.parse(w.state(c.state, -1));
  const cell = v.actions.find((a) => a.symbol === "else");
  assert.equal(cell.conflict, true);
  assert.deepEqual(cell.actions.map((a) => [a.kind, a.chosen]), [["shift", true], ["reduce", false]]);
});

test("the ambiguous sum: a shift-reduce conflict on '+' whose two trees group left and right", () => {
  const { g } = opened(sum);
  assert.equal(g.conflicts.length, 1);
  const [c] = g.conflicts;
  assert.equal(c.lookahead, "'+'");
  assert.equal(c.example.unifying, true);
  assert.equal(c.example.input, "<E> '+' <E> • '+' <E>");
  assert.equal(treeText(c.example.first), "0:<E> 1:<E> 1:'+' 1:<E> 2:<E> 2:• '+' 2:<E>");
  assert.equal(treeText(c.example.second), "0:<E> 1:<E> 2:<E> 2:'+' 2:<E> 1:• '+' 1:<E>");
});

test("a text parsed with the resolved table: the else goes with the inner if, the resolved step marked", () => {
  const { w } = opened(danglingElse);
  const m0 = JSON.parse(w.open("if c then if c then x else x"));
  assert.equal(m0.dialect, false);
  assert.equal(m0.open, true);
  const views = JSON.parse(w.views());
  assert.equal(views.accepted, true);
  assert.deepEqual(views.tokens.filter(([cls]) => cls === "terminal").map(([, sym]) => sym),
    ["if", "C", "then", "if", "C", "then", "x", "else", "x"]);
  // Exactly one step is taken in the conflicting cell: the shift of the else.
  const resolved = views.steps.filter((s) => s[3]);
  assert.equal(resolved.length, 1, JSON.stringify(views.steps.map((s) => s[0])));
  assert.match(resolved[0][0], /shift/);
  assert.equal(resolved[0][3], "conflict resolved: shift over reduce by rule 0");
  // The walk reaches that step and says so.
  const at = views.steps.indexOf(resolved[0]);
  let m = m0;
  for (let i = 0; i <= at; i++) m = go(w, "step");
  assert.equal(m.current, at);
  assert.match(m.resolved, /shift over reduce/);
  m = go(w, "continue");
  assert.equal(m.halt, "accept");
  // The finished forest is one tree whose inner if holds the else.
  const roots = m.forest.filter(([depth]) => depth === 0);
  assert.equal(roots.length, 1);
  const withElse = m.forest.filter(([, text]) => text.includes("else <S>"));
  assert.equal(withElse.length, 1);
  assert.equal(withElse[0][0], 1, "the if with the else is the inner one");
  // A program of the dialect does not parse: the walk uses the opened grammar alone.
  w.open("Print 1\n");
  assert.equal(JSON.parse(w.views()).accepted, false);
});

test("a text the opened grammar refuses ends at its syntax error", () => {
  const { w } = opened(danglingElse);
  w.open("if c x");
  const views = JSON.parse(w.views());
  assert.equal(views.accepted, false);
  assert.match(views.steps.at(-1)[0], /syntax error, expected: then/);
  assert.equal(go(w, "continue").halt, "error");
});

test("the error catalogue of the assignment grammar: the states, shortest inputs and expected tokens", () => {
  const { w, g } = opened(assign);
  assert.deepEqual(g.conflicts, []);
  assert.match(g.summary, /no conflicts\.$/);
  const e = JSON.parse(w.errors());
  assert.equal(e.complete, true);
  const lines = e.entries.map((x) => `${x.input.join(" ") || "start"} / ${x.expected.join(" ")}`);
  assert.deepEqual(lines, ["start / Id", "Id / =", "Id = / Num", "Id = Num / (EOF) '+'",
    "Id = Num '+' / Num", "Id = Num '+' Num / (EOF) '+'"]);
  assert.match(e.note, /^6 states of \d+ states can meet a syntax error\.$/);
  // Every entry's input, parsed, stops in that entry's state.
  const entry = e.entries[2];
  const v = JSON.parse(w.state(entry.state, -1));
  assert.deepEqual(v.path.symbols, entry.input);
});

test("the dialect's error catalogue, and the dialect's grammar again after an opened one", () => {
  const w = new nbx.ParseWalk();
  const e = JSON.parse(w.errors());
  assert.ok(e.entries.length > 20, String(e.entries.length));
  assert.ok(e.entries.every((x) => x.expected.length > 0));
  JSON.parse(w.useGrammar(sum, "sum.grm"));
  assert.equal(JSON.parse(w.table()).rows.length < 10, true);
  const d = JSON.parse(w.useDialect());
  assert.equal(d.dialect, true);
  assert.equal(d.ok, true);
  assert.deepEqual(d.conflicts, []);
  assert.ok(JSON.parse(w.table()).rows.length > 150);
  assert.equal(JSON.parse(w.views()), null);
  // The dialect's own source opened as any grammar builds the same automaton.
  const again = JSON.parse(w.useGrammar(nbx.readData("nbx.grm"), "nbx.grm"));
  assert.equal(again.dialect, false);
  assert.equal(again.canParse, true);
  assert.equal(again.states, d.states);
  assert.deepEqual(again.rules, d.rules);
});

test("a grammar that does not build says why and parses nothing", () => {
  const { w, g } = opened("<S> ::= <T>;\n", "bad.grm");
  assert.equal(g.ok, false);
  assert.equal(g.canParse, false);
  assert.ok(g.messageLines.some(([kind]) => kind === "error"), JSON.stringify(g.messageLines));
  const m = JSON.parse(w.open("x"));
  assert.equal(m.total, 0);
  assert.equal(JSON.parse(w.errors()).entries.length, 0);
});

test("the walk along the other action of a conflict, taken wherever the cell is met", () => {
  // The sum: reducing on '+' groups to the left, shifting (the conventional choice) to the right.
  const { w } = opened(sum);
  const grouping = () => {
    w.open("a + b + c");
    const m = go(w, "continue");
    assert.equal(m.halt, "accept");
    // The root's first child is a sum (left) or a name (right).
    const rows = m.forest;
    return rows[1][1].includes("'+'") ? "left" : "right";
  };
  assert.equal(grouping(), "right");
  const g = JSON.parse(w.choose(0, 1));
  assert.deepEqual(g.choices, [1]);
  // The explorer's table keeps the conventional resolution.
  assert.equal(JSON.parse(w.table()).conflicts[0][3], 0);
  assert.equal(grouping(), "left");
  const marked = JSON.parse(w.views()).steps.filter((s) => s[3]);
  assert.equal(marked.length, 1);
  assert.match(marked[0][0], /reduce by rule 0/);
  assert.match(marked[0][3], /^conflict: the walk takes reduce by rule 0 .* here, as chosen, not the conventional shift to state \d+$/);
  w.choose(0, 0);
  assert.equal(grouping(), "right");

  // The dangling else reduced every time: no else can be read at all.
  const de = opened(danglingElse).w;
  de.choose(0, 1);
  de.open("if c then x else x");
  assert.equal(JSON.parse(de.views()).accepted, false);
  assert.equal(go(de, "continue").halt, "error");
});
