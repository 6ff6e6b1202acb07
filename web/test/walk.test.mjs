// The grammar explorer and the parse walk of the WebAssembly module (ParseWalk):
// the dialect's states with their items, lookaheads, rows and paths, the table,
// FIRST/FOLLOW, the walk's place as it steps and steps back, the tree that grows,
// folded or not, and the automaton's DOT with the current state lit; the Parser
// pane's steps with their state numbers as parts.
import { test } from "node:test";
import assert from "node:assert/strict";
import { loadNbx } from "./nbx.mjs";

const nbx = await loadNbx();
const walk = () => new nbx.ParseWalk();
const sum = "x = 1 + 2 * 3\n";

// Runs one walk command and answers the moment.
const go = (w, what) => JSON.parse(w.command(what));

test("the grammar builds from its source with the same states as the table the module parses with", () => {
  const g = JSON.parse(walk().grammar());
  assert.equal(g.ok, true, g.messages);
  assert.deepEqual(g.conflictStates, []);
  assert.ok(g.states > 150, String(g.states));
  const t = JSON.parse(walk().table());
  assert.equal(t.rows.length, g.states);
  assert.equal(t.columns[0], "(EOF)");
  assert.ok(t.columns.slice(0, t.terminalColumns).includes("Identifier"));
  assert.ok(t.columns.slice(t.terminalColumns).every((c) => c.startsWith("<")), "GOTO columns are nonterminals");
  assert.ok(t.rows.every((r) => r.length === t.columns.length));
  // State 0 accepts nothing yet; the start state's GOTO on <Program> leads to the accepting state.
  const program = t.columns.indexOf("<Program>");
  const accepting = Number(t.rows[0][program]);
  assert.equal(t.rows[accepting][0], "acc");
});

test("FIRST, FOLLOW and nullable of the dialect's nonterminals", () => {
  const { sets } = JSON.parse(walk().grammar());
  const first = new Map(sets.first);
  const follow = new Map(sets.follow);
  assert.ok(sets.nullable.includes("<Top Lines>"));
  assert.ok(!sets.nullable.includes("<Name>"));
  assert.deepEqual(first.get("<Name>"), ["Identifier"]);
  assert.deepEqual(follow.get("<Program>"), ["(EOF)"]);
  for (const s of ["'+'", "'*'", "NewLine"]) assert.ok(follow.get("<Mult Expr>").includes(s), s);
  assert.ok(first.get("<Expr>").includes("Integer") && first.get("<Expr>").includes("'('"));
});

test("a state's view: kernel and closure items with the dot, lookaheads, its rows and a shortest path", () => {
  const w = walk();
  const s0 = JSON.parse(w.state(0, -1));
  assert.equal(s0.state, 0);
  assert.deepEqual(s0.items[0], { text: "(Start) ::= • <Program>", left: "(Start)", right: ["<Program>"], dot: 0,
    kernel: true, lookaheads: ["(EOF)"], selected: false });
  assert.ok(s0.items.slice(1).every((i) => !i.kernel && i.dot === 0), "the rest of state 0 is its closure");
  assert.deepEqual(s0.path, { symbols: [], states: [0] });
  const program = s0.gotos.find((c) => c.symbol === "<Program>");
  assert.equal(program.actions[0].kind, "goto");
  // Every edge out of state 0 leads to a state whose kernel items have the dot just past the edge's symbol,
  // and whose shortest path is that one edge.
  const edges = [...s0.actions, ...s0.gotos].flatMap((c) => c.actions.filter((a) => a.target >= 0)
    .map((a) => [c.symbol, a.target]));
  const edgesOf = (v) => [...v.actions, ...v.gotos].flatMap((c) => c.actions.filter((a) => a.target >= 0)
    .map((a) => [c.symbol, a.target]));
  assert.ok(edges.length >= 3);
  for (const [symbol, target] of edges) {
    const v = JSON.parse(w.state(target, -1));
    const kernel = v.items.filter((i) => i.kernel);
    assert.ok(kernel.length > 0);
    for (const i of kernel) assert.equal(i.right[i.dot - 1], symbol, `${target}: ${i.text}`);
    assert.deepEqual(v.path, { symbols: [symbol], states: [0, target] });
  }
  // One level further, from the state after the empty list of lines: the same, the path one edge longer.
  const lines = JSON.parse(w.state(edges.find(([s]) => s === "<Top Lines>")[1], -1));
  const next = edgesOf(lines);
  assert.ok(next.length > 10, String(next.length));
  for (const [symbol, target] of next) {
    const v = JSON.parse(w.state(target, -1));
    for (const i of v.items.filter((it) => it.kernel)) assert.equal(i.right[i.dot - 1], symbol, `${target}: ${i.text}`);
    assert.equal(v.path.states.at(-1), target);
    assert.equal(v.path.symbols.length, v.path.states.length - 1);
    assert.ok(v.path.states.length <= 3, "no longer than the path through the state before");
  }
  // The state after x in "x = 1": <Name> ::= Identifier •, reduced on '='.
  const ident = next.find(([s]) => s === "Identifier")[1];
  const name = JSON.parse(w.state(ident, -1)).items.find((i) => i.text === "<Name> ::= Identifier •");
  assert.ok(name && name.kernel && name.lookaheads.includes("="), JSON.stringify(name));
  w.open("x = 1\n");
  go(w, "step");
  const m = go(w, "step");
  assert.deepEqual([m.place.state, m.place.lookahead], [ident, "="]);
  const selected = m.view.items.filter((i) => i.selected).map((i) => i.text);
  assert.ok(selected.includes("<Name> ::= Identifier •"), JSON.stringify(selected));
  const eq = m.view.actions.find((c) => c.symbol === "=");
  assert.equal(eq.actions[0].kind, "reduce");
  assert.match(eq.actions[0].text, /^reduce by rule \d+ <Name> ::= Identifier$/);
  assert.equal(w.state(9999, -1), "null");
});

test("the walk's place follows every step: the state entered, its view and its table cell", () => {
  const w = walk();
  const steps = JSON.parse(nbx.frontEnd(sum)).steps;
  const table = JSON.parse(w.table());
  let m = JSON.parse(w.open(sum));
  assert.deepEqual([m.open, m.done, m.current, m.total, m.place.state, m.place.lookahead], [true, 0, -1, steps.length, 0, "Identifier"]);
  assert.equal(m.canStepBack, false);
  for (let i = 0; i < steps.length; i++) {
    // Before step i: the table holds the step's action in the walk's cell, and some item the look-ahead selects.
    assert.notEqual(table.rows[m.place.state][m.place.column], "", `step ${i + 1}`);
    assert.ok(m.view.items.some((it) => it.selected), `step ${i + 1}: no item selected in state ${m.place.state}`);
    assert.equal(m.view.state, m.place.state);
    assert.equal(m.view.lookahead, m.place.lookahead);
    const [text, , parts] = steps[i];
    // The parts of the step are its text, state numbers apart.
    assert.equal(parts.map(([t]) => t).join(""), text);
    const stackStates = parts.filter(([, s]) => s >= 0).map(([, s]) => s);
    const acts = /\| (shift|reduce)/.test(text);
    assert.equal(stackStates[acts ? stackStates.length - 2 : stackStates.length - 1], m.place.state, text);
    m = go(w, "step");
    assert.equal(m.done, i + 1);
    assert.equal(m.step, text);
    if (acts && i + 1 < steps.length) assert.equal(m.place.state, stackStates.at(-1), `the state ${text} enters`);
  }
  assert.equal(m.atEnd, true);
  assert.equal(m.halt, "accept");
  assert.equal(go(w, "step").halt, "end");
});

test("walk commands halt by their unit and Step Back undoes the last command's unit", () => {
  const w = walk();
  const text = "x = 1 + 2 * 3\ny = x\n";
  let m = JSON.parse(w.open(text));
  m = go(w, "statement");
  assert.equal(m.halt, "statement");
  assert.match(m.step, /reduce by rule \d+ <Line> ::= /);
  const afterLine = m.done;
  assert.equal(m.stepBackUnit, "statement");
  m = go(w, "reduction");
  assert.equal(m.halt, "reduction");
  assert.match(m.step, /\| reduce by /);
  const afterReduction = m.done;
  m = go(w, "step");
  assert.equal(m.done, afterReduction + 1);
  assert.equal(m.stepBackUnit, "action");
  assert.equal(go(w, "back").done, afterReduction);
  m = JSON.parse(w.moment(false, false));
  assert.equal(m.stepBackUnit, "reduction");
  assert.equal(go(w, "back").done, afterLine);
  m = go(w, "back");
  assert.deepEqual([m.done, m.place.state, m.canStepBack], [0, 0, false]);
  m = go(w, "continue");
  assert.deepEqual([m.halt, m.atEnd, m.stepBackUnit], ["accept", true, "continue"]);
  assert.equal(go(w, "back").done, 0);
  go(w, "continue");
  assert.equal(go(w, "restart").done, 0);
  // A syntax error stops the walk there.
  m = JSON.parse(w.open("x x\n"));
  m = go(w, "continue");
  assert.equal(m.halt, "error");
  assert.match(m.step, /syntax error, expected:/);
});

// The forest as "  " per level and the node's text.
const rows = (forest) => forest.map(([depth, text]) => "  ".repeat(depth) + text);

test("the tree grows with the walk, the stack a forest; one-child chains fold on request", () => {
  const w = walk();
  let m = JSON.parse(w.open(sum));
  assert.deepEqual(m.forest, []);
  assert.equal(m.folded, false);
  go(w, "step");
  m = go(w, "step");
  assert.deepEqual(rows(m.forest), ["<Top Lines> ::= ", 'Identifier "x"']);
  assert.deepEqual(m.forest.map((r) => r[3]), [false, true], "the node the last step made is marked");
  assert.deepEqual(m.forest[1][2], [1, 1, 1, 2]);
  // To the reduction of 2 * 3: the stack holds 1 and 2 * 3 apart, each operand a folded chain.
  do m = go(w, "reduction"); while (!m.step.includes("<Mult Expr> ::= <Mult Expr> '*' <Sign Expr>"));
  m = JSON.parse(w.moment(true, false));
  assert.equal(m.folded, true);
  assert.deepEqual(rows(m.forest), [
    "<Top Lines> ::= ",
    '<Name> … Identifier "x"',
    '= "="',
    '<Add Expr> … Integer "1"',
    "'+' \"+\"",
    "<Mult Expr> ::= <Mult Expr> '*' <Sign Expr>",
    '  <Mult Expr> … Integer "2"',
    "  '*' \"*\"",
    '  <Sign Expr> … Integer "3"',
  ]);
  assert.equal(m.forest[3][4], 10, "<Add Expr> down to the token 1 is a chain of 10 nodes");
  assert.equal(m.forest[5][3], true, "the product just reduced is marked");
  const unfolded = JSON.parse(w.moment(false, false)).forest;
  assert.equal(unfolded.length, m.forest.reduce((n, r) => n + r[4], 0), "folded, every node is in one chain");
  // The finished tree, folded: seven nodes for the expression where the tree has 38.
  go(w, "continue");
  m = JSON.parse(w.moment(true, false));
  const whole = rows(m.forest);
  assert.equal(whole[0], "<Program> … <Top Lines> ::= <Top Lines> <Top Line>");
  const expr = whole.findIndex((r) => r.trim().startsWith("<Expr> … <Add Expr> ::= <Add Expr> '+' <Mod Expr>"));
  assert.deepEqual(whole.slice(expr + 1, expr + 7).map((r) => r.trim()), [
    '<Add Expr> … Integer "1"', "'+' \"+\"", "<Mod Expr> … <Mult Expr> ::= <Mult Expr> '*' <Sign Expr>",
    '<Mult Expr> … Integer "2"', "'*' \"*\"", '<Sign Expr> … Integer "3"']);
  const open = JSON.parse(w.moment(false, false)).forest;
  const at = open.findIndex((r) => r[1] === "<Expr> ::= <Imp Expr>");
  const below = open.slice(at + 1).findIndex((r) => r[0] <= open[at][0]);
  assert.equal(below + 1, 38);
});

test("the automaton's DOT: the current state's neighbourhood with it lit, or every state", () => {
  const w = walk();
  w.open(sum);
  let m;
  for (let i = 0; i < 3; i++) m = go(w, "step");
  const lit = m.dot.split("\n").filter((l) => l.includes("fillcolor"));
  assert.equal(lit.length, 1);
  assert.ok(lit[0].startsWith(`  ${m.place.state} [label="State ${m.place.state}\\l`), lit[0]);
  const nodes = (dot) => dot.split("\n").filter((l) => /^ {2}\d+ \[label=/.test(l)).length;
  const { states } = JSON.parse(w.grammar());
  assert.ok(nodes(m.dot) > 1 && nodes(m.dot) < states, String(nodes(m.dot)));
  m = JSON.parse(w.moment(false, true));
  assert.equal(m.whole, true);
  assert.equal(nodes(m.dot), states);
  assert.equal(m.dot.split("\n").filter((l) => l.includes("fillcolor")).length, 1);
  assert.equal(nodes(w.dot(-1, 1, -1, true)), states);
  // A wider neighbourhood holds the narrower one.
  const near = JSON.parse(w.moment(false, false));
  w.setRadius(2);
  const wider = JSON.parse(w.moment(false, false));
  assert.deepEqual([near.radius, wider.radius], [1, 2]);
  assert.ok(nodes(wider.dot) > nodes(near.dot));
  for (const l of near.dot.split("\n").filter((x) => /^ {2}\d+ \[label=/.test(x)))
    assert.match(wider.dot, new RegExp(`^ {2}${l.match(/\d+/)[0]} \\[label=`, "m"));
  // Before any walk the drawing is state 0's neighbourhood, nothing lit.
  const fresh = JSON.parse(walk().moment(false, false));
  assert.equal(fresh.open, false);
  assert.match(fresh.dot, /^ {2}0 \[label="State 0\\l/m);
  assert.doesNotMatch(fresh.dot, /fillcolor/);
});
