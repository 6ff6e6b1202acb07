// The workbench session of the WebAssembly module: plain runs in slices of the
// fast loop, watched runs through the debug session (step line, over, out, back,
// run to line, breakpoints), the boxes a program waits on, named stack cells,
// hints, Stop, and the front end's views.
import { test } from "node:test";
import assert from "node:assert/strict";
import { loadNbx } from "./nbx.mjs";

const nbx = await loadNbx();

// A session on one program; run() repeats a command (then resume) until it no
// longer ends with a slice, answering no box.
function session(source, breakpoints = "") {
  const s = new nbx.Session();
  const compiled = JSON.parse(s.compile(source));
  s.setBreakpoints(breakpoints);
  let out = "";
  const take = (r) => {
    out = r.replace ? r.output : out + r.output;
    return r;
  };
  const x = {
    s, compiled,
    output: () => out,
    start: (watch = true) => take(JSON.parse(s.start(watch, 1))),
    command: (cmd, arg = 0, ms = 50) => take(JSON.parse(s.command(cmd, arg, ms))),
    run(cmd, arg = 0, ms = 50) {
      let r = x.command(cmd, arg, ms);
      while (r.halt === "slice") r = x.command("resume", 0, ms);
      return r;
    },
    state: () => JSON.parse(s.state()),
  };
  return x;
}

const program = [
  "Dim total",               // 1
  "Function Twice(ByVal n)", // 2
  "    Twice = n * 2",       // 3
  "End Function",            // 4
  "total = Twice(21)",       // 5
  "print(cstr(total))",      // 6
].join("\n");

const named = (cells) => Object.fromEntries(cells.filter((c) => c[1]).map((c) => [c[1].toLowerCase(), c[3]]));

test("compile errors come with their place and a hint; no run starts", () => {
  const cases = [
    { source: "Dim x\nx = = 1\n", log: /SYNTAX ERROR\. Line:2, Column:5/, hint: /^$/ },
    { source: "Dim total\ntotl = 1\n", log: /\(6\) Variable\/Function Not Defined Line: 2/, hint: /Did you mean 'total'\?/ },
  ];
  for (const c of cases) {
    const { s, compiled } = session(c.source);
    assert.equal(compiled.ok, false);
    assert.match(compiled.log.join("\n"), c.log);
    assert.match(compiled.hint, c.hint);
    assert.equal(JSON.parse(s.start(true, 1)).halt, "error");
  }
});

test("the byte code is decoded, with the program line of each instruction", () => {
  const { compiled } = session('Dim s\ns = "Hello" & cstr(1)\nprint(s)');
  assert.equal(compiled.ok, true);
  const text = compiled.listing.join("\n");
  assert.match(text, /: IBINOP &$/m);
  assert.match(text, /: ICONST "Hello" \(string\)$/m);
  assert.match(text, /: IPCALL print$/m);
  assert.equal(compiled.lines.length, compiled.listing.length);
  const concat = compiled.listing.findIndex((l) => /IBINOP &/.test(l));
  assert.equal(compiled.lines[concat], 2);
  assert.ok(compiled.symbols.some((l) => /\bs\b/i.test(l)));
});

test("a plain run goes in slices of the fast loop and prints what nbx prints", () => {
  const x = session("Dim i, s\ni = 0\nWhile i < 300000\n    i = i + 1\nWend\nprint(cstr(i))");
  assert.equal(x.start(false).halt, "start");
  let r;
  let slices = 0;
  while ((r = x.command("resume", 0, 1)).halt === "slice") slices++;
  assert.equal(r.halt, "end");
  assert.ok(slices > 1, `slices ${slices}`);
  assert.equal(x.output(), "300000\r\n");
  const st = x.state();
  assert.equal(named(st.stackVar).i, "300000");
});

test("step line follows the statements into a function, with its cells named", () => {
  const x = session(program);
  assert.equal(x.start().halt, "start");
  const lines = [];
  let r;
  let inside = null;
  while ((r = x.run("line")).halt === "statement") {
    lines.push(r.line);
    if (r.line === 3) inside = x.state();
  }
  assert.equal(r.halt, "end");
  assert.deepEqual(lines, [5, 3, 4, 5, 6]);
  assert.equal(named(inside.stackVar).n, "21");
  assert.ok(inside.stackVar.some((c) => c[4] === "Twice"), "the frame is named");
  assert.ok(inside.stackAddr.some((c) => c[1] === "return addr"));
  assert.equal(x.output(), "42\r\n");
});

test("step over, step out and run to line keep their goal across slices", () => {
  const busy = [
    "Dim k",                // 1
    "Sub Busy()",           // 2
    "    k = 0",            // 3
    "    While k < 20000",  // 4
    "        k = k + 1",    // 5
    "    Wend",             // 6
    "End Sub",              // 7
    "Busy()",               // 8
    "print(cstr(k))",       // 9
  ].join("\n");
  const x = session(busy);
  x.start();
  assert.equal(x.run("toLine", 8).line, 8);
  let slices = 0;
  let r = x.command("over", 0, 1);
  for (; r.halt === "slice"; r = x.command("resume", 0, 1)) slices++;
  assert.ok(slices > 1, `slices ${slices}`);
  assert.deepEqual([r.halt, r.line], ["statement", 9]);

  const y = session(busy);
  y.start();
  assert.deepEqual([y.run("toLine", 5).halt, y.state().depth], ["arrived", 1]);
  r = y.run("out", 0, 1);
  assert.deepEqual([r.halt, r.line, y.state().depth], ["arrived", 8, 0]);
});

test("step back returns to the same state, and the output with it", () => {
  const x = session(program);
  x.start();
  x.run("line");
  x.run("line");
  const before = x.state();
  const outBefore = x.output();
  for (let i = 0; i < 5; i++) x.run("instruction");
  assert.notDeepEqual(x.state(), before);
  for (let i = 0; i < 5; i++) assert.equal(x.run("back", 1).halt, "step");
  assert.deepEqual(x.state(), before);
  assert.equal(x.output(), outBefore);
  // At the very start there is nothing to go back to.
  const y = session(program);
  y.start();
  assert.equal(y.run("back", 1).halt, "arrived");
  assert.equal(y.state().steps, 0);
});

test("a breakpoint stops at its line each time, and continuing does not stop on it again at once", () => {
  const x = session("Dim i\ni = 0\nWhile i < 3\n    i = i + 1\nWend\nprint(cstr(i))", "4");
  x.start();
  const halts = [];
  for (let r = x.run("continue"); r.halt !== "end"; r = x.run("continue")) halts.push(r.halt + ":" + r.line);
  assert.deepEqual(halts, ["breakpoint:4", "breakpoint:4", "breakpoint:4"]);
});

for (const watch of [false, true]) {
  test(`inputbox and msgbox wait for an answer; Cancel gives an empty text (${watch ? "watched" : "plain"} run)`, () => {
    const x = session('Dim a\nSub Ask(ByVal p)\n    a = inputbox(p)\nEnd Sub\nAsk("Name?")\nprint("[" & a & "]")\n' +
      'a = inputbox("Again?")\nprint("[" & a & "]")\nmsgbox("bye")\nprint("end")');
    x.start(watch);
    let r = x.run(watch ? "continue" : "resume");
    assert.deepEqual([r.halt, r.text], ["inputbox", "Name?"]);
    x.s.answer(false, "Ada");
    r = x.run("resume");
    assert.deepEqual([r.halt, r.text, x.output()], ["inputbox", "Again?", "[Ada]\r\n"]);
    x.s.answer(true, "ignored");
    r = x.run("resume");
    assert.deepEqual([r.halt, r.text, x.output()], ["msgbox", "bye", "[Ada]\r\n[]\r\n"]);
    x.s.answer(false, "");
    assert.equal(x.run("resume").halt, "end");
    assert.equal(x.output(), "[Ada]\r\n[]\r\nend\r\n");
  });
}

test("a run-time error ends the run with the text nbx prints and a hint", () => {
  for (const watch of [false, true]) {
    const x = session('Dim a\na = 1\na = a & "x"\n');
    x.start(watch);
    const r = x.run(watch ? "continue" : "resume");
    assert.deepEqual([r.halt, r.error, r.line], ["error", "(1) Type Mismatch Line: 3", 3]);
    assert.match(r.hint, watch ? /\(integer & string\)/ : /cstr\(n\)/);
  }
});

// The page's plain and watched runs and its nbx run all have one stack limit: the
// recursion gets as deep (it prints every thousandth level) either way.
test("runaway recursion ends with Out of stack space at the same depth, plain or watched", () => {
  const source = "Sub F(ByVal n)\n    If n Mod 1000 = 0 Then print(n)\n    F(n + 1)\nEnd Sub\nF(1)";
  const deepest = [];
  for (const watch of [false, true]) {
    const x = session(source);
    x.start(watch);
    const r = x.run(watch ? "continue" : "resume", 0, 1000);
    assert.equal(r.halt, "error");
    assert.match(r.error, /^\(1C\) Out of stack space Line: 3$/);
    deepest.push(x.output().trim().split("\r\n").pop());
  }
  assert.ok(Number(deepest[0]) >= 100000, `depth ${deepest[0]}`);
  assert.equal(deepest[1], deepest[0]);
  const batch = JSON.parse(nbx.runBatch("run", source, ""));
  assert.equal(batch.out.trim().split("\n").pop(), deepest[0]);
  assert.equal(batch.err, "Runtime Error: (1C) Out of stack space Line: 3\n");
});

test("Stop ends an endless loop as a stop at its line", () => {
  for (const [watch, pause, word] of [[false, false, "stopped"], [true, false, "stopped"]]) {
    const x = session("Dim i\nWhile True\n    i = 1\nWend");
    x.start(watch);
    assert.equal(x.command(watch ? "continue" : "resume", 0, 5).halt, "slice");
    const r = JSON.parse(x.s.stop(pause));
    assert.equal(r.halt, word);
    assert.ok([2, 3, 4].includes(r.line), `line ${r.line}`);
    assert.equal(x.command("resume").halt, word, "the run stays over");
  }
});

// A plain run paused is made again under watch to the instruction it reached: the
// same counter, the same random number, the output sent once, and every command
// of a watched run goes on from there.
test("Pause turns a plain run into a watched one at the instruction it reached", () => {
  const x = session('Dim i, r\ni = 0\nr = rnd()\nprint("go")\nWhile True\n    i = i + 1\nWend');
  x.start(false);
  let r;
  do r = x.command("resume", 0, 5);
  while (r.halt === "slice" && x.state().steps < 200000);
  assert.equal(r.halt, "slice");
  const plain = x.state();
  const before = named(plain.stackVar);
  assert.ok(Number(before.i) > 1000, `i = ${before.i}`);

  r = JSON.parse(x.s.stop(true));
  assert.deepEqual([r.halt, r.watched], ["paused", true]);
  assert.ok([5, 6, 7].includes(r.line), `line ${r.line}`);
  assert.equal(x.output(), "go\r\n");
  const paused = x.state();
  assert.deepEqual([paused.pc, paused.bp, paused.steps], [plain.pc, plain.bp, plain.steps]);
  assert.deepEqual(named(paused.stackVar), before);
  assert.ok(paused.stackVar.some((c) => c[1].toLowerCase() === "i" && c[4] === "main"));
  assert.ok(paused.listing >= 0);

  assert.equal(x.run("instruction").halt, "step");
  assert.equal(x.state().steps, plain.steps + 1);
  assert.equal(x.run("line").halt, "statement");
  assert.ok([5, 6, 7].includes(x.state().line), `line ${x.state().line}`);
  assert.equal(x.run("back", 1).halt, "step");
  assert.equal(x.command("continue", 0, 5).halt, "slice");
  assert.ok(Number(named(x.state().stackVar).i) > Number(before.i));
  assert.equal(JSON.parse(x.s.stop(false)).halt, "stopped");
  assert.equal(x.output(), "go\r\n", "what was printed before the pause is there once");
});

// The boxes leave the fast loop and come back to it; the count of instructions
// stays exact across them, so Pause after them watches the very instruction
// reached, and the replay shows no box again.
test("a plain run paused after an inputbox and a msgbox is watched where it stands", () => {
  const x = session('Dim a\nDim i = 0\na = inputbox("Name?")\nmsgbox("Hi " & a)\nWhile True\n    i = i + 1\nWend');
  x.start(false);
  assert.deepEqual([x.run("resume").halt, x.state().steps > 0], ["inputbox", true]);
  x.s.answer(false, "Ada");
  const box = x.run("resume");
  assert.deepEqual([box.halt, box.text], ["msgbox", "Hi Ada"]);
  x.s.answer(false, "");
  assert.equal(x.command("resume", 0, 5).halt, "slice");
  const plain = x.state();
  const r = JSON.parse(x.s.stop(true));
  assert.deepEqual([r.halt, r.watched], ["paused", true]);
  assert.ok([5, 6, 7].includes(r.line), `line ${r.line}`);
  const paused = x.state();
  assert.deepEqual([paused.pc, paused.steps], [plain.pc, plain.steps]);
  assert.deepEqual(named(paused.stackVar), { ...named(plain.stackVar), a: '"Ada"' });
  assert.equal(x.command("continue", 0, 5).halt, "slice", "no box again");
  assert.ok(Number(named(x.state().stackVar).i) > Number(named(paused.stackVar).i));
  assert.equal(JSON.parse(x.s.stop(false)).halt, "stopped");
});

test("the front end's views: tokens, the tree with its addresses, the parser's steps", () => {
  const v = JSON.parse(nbx.frontEnd("Dim x\nx = 1 + 2 ' sum\n"));
  assert.equal(v.accepted, true);
  const tokens = v.tokens.map(([cls, sym, text, span]) => `${cls} ${sym} ${JSON.stringify(text)} ${span.join(",")}`);
  assert.ok(tokens.includes('terminal Identifier "x" 2,1,2,2'), tokens.join("\n"));
  assert.ok(tokens.includes('terminal \'+\' "+" 2,7,2,8'));
  assert.ok(tokens.some((t) => /^comment .*"' sum" 2,11,2,16$/.test(t)), tokens.join("\n"));
  assert.equal(v.tokens.at(-1)[0], "end");
  const [depth0] = v.tree;
  assert.equal(depth0[0], 0);
  const plus = v.tree.find(([, label]) => /::= .*'\+'/.test(label));
  assert.ok(plus, "a node for the sum");
  assert.deepEqual(plus[2], [2, 5, 2, 10]);
  const statement = v.tree.find(([, , span]) => span.join() === "2,1,2,10");
  assert.match(statement[3], /^\d+(-\d+)?(,\d+(-\d+)?)*$/, "the statement's instructions");
  assert.ok(v.steps.some(([t, span]) => /\| lookahead '\+' "\+" \| shift to state \d+$/.test(t) && span.join() === "2,7,2,8"));
  assert.match(v.steps.at(-1)[0], /accept$/);

  const bad = JSON.parse(nbx.frontEnd("x = = 1\n"));
  assert.equal(bad.accepted, false);
  assert.deepEqual(bad.tree, []);
  assert.match(bad.steps.at(-1)[0], /syntax error, expected:/);
  assert.deepEqual(bad.steps.at(-1)[1].slice(0, 2), [1, 5]);
});
