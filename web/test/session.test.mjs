// The workbench session of the WebAssembly module, the JSON face of one
// presentation model: plain runs in slices, watched runs (step line, over, out,
// back, run to line, breakpoints), the boxes a program waits on, named stack
// cells by window, hints, Pause without a replay, Stop, Open and Edit, the
// Legend's words and the front end's views.
import { test } from "node:test";
import assert from "node:assert/strict";
import { loadNbx } from "./nbx.mjs";

const nbx = await loadNbx();

// A session on one program. run() gives a command, then resumes it while it
// ends with a slice (counting the calls), answering no box; the output of every
// report is gathered as the page gathers it.
function session(source, { name = "test.vb", breakpoints = [], window = [0, 50, 0, 50] } = {}) {
  const s = new nbx.Session();
  s.setWindow(...window);
  let out = "";
  let last = null;
  const take = (json) => {
    const r = JSON.parse(json);
    out = r.output.replace ? r.output.text : out + r.output.text;
    last = r;
    return r;
  };
  take(s.open(name, source));
  for (const line of breakpoints) take(s.toggleBreakpoint(line));
  const x = {
    s,
    output: () => out,
    last: () => last,
    take,
    command: (cmd, arg = 0, ms = 50) => take(s.command(cmd, arg, ms)),
    run(cmd, arg = 0, ms = 50) {
      let r = x.command(cmd, arg, ms);
      x.calls = 1;
      while (r.halt === "slice") {
        r = x.command("resume", 0, ms);
        x.calls++;
      }
      return r;
    },
    view: () => JSON.parse(s.view()),
    status: () => x.view().status.text,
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

// The named cells of a window: name -> value.
const named = (cells) => Object.fromEntries(cells.filter((c) => c[1]).map((c) => [c[1].toLowerCase(), c[3]]));

test("compile errors are diagnostics with line, column and advice; no run starts", () => {
  const cases = [
    { source: "Dim x\nx = = 1\n", code: -1, line: 2, col: 5, text: /^SYNTAX ERROR\. Line:2, Column:5/, hint: /^$/ },
    { source: "Dim total\ntotl = 1\n", code: 6, line: 2, col: 6, text: /\(6\) Variable\/Function Not Defined Line: 2 Col: 6$/,
      hint: /Did you mean 'total'\?/ },
  ];
  for (const c of cases) {
    const x = session(c.source);
    const r = x.run("run");
    assert.equal(r.compiled.ok, false);
    const [d] = r.compiled.diagnostics;
    assert.deepEqual([d.code, d.line, d.col], [c.code, c.line, c.col]);
    assert.match(d.text, c.text);
    assert.match(d.hint, c.hint);
    assert.equal(r.view.status.text, "The program did not compile: the log says why. Run compiles it again");
    assert.equal(r.view.running, false);
    assert.equal(r.view.machine.shown, false);
  }
});

test("the byte code is decoded, with the program line of each instruction", () => {
  const x = session('Dim s\ns = "Hello" & cstr(1)\nprint(s)');
  const { compiled } = x.take(x.s.compile());
  assert.equal(compiled.ok, true);
  const text = compiled.listing.map(([t]) => t).join("\n");
  assert.match(text, /^00000: INDATA/);
  assert.match(text, /: IBINOP &$/m);
  assert.match(text, /: ICONST "Hello" \(string\)$/m);
  assert.match(text, /: IPCALL print$/m);
  const concat = compiled.listing.find(([t]) => /IBINOP &/.test(t));
  assert.equal(concat[1], 2);
  assert.ok(compiled.symbols.some((l) => /\bs\b/i.test(l)));
  assert.equal(x.status(), "Compiled, not run: Run or a step command runs it");
});

test("a plain run goes in slices of the fast loop and prints what nbx prints", () => {
  const x = session("Dim i, s\ni = 0\nWhile i < 300000\n    i = i + 1\nWend\nprint(cstr(i))");
  let r = x.command("run", 0, 1);
  assert.equal(r.halt, "slice");
  assert.equal(r.view.status.text, "Running...");
  let slices = 1;
  while ((r = x.command("resume", 0, 1)).halt === "slice") slices++;
  assert.equal(r.halt, "done");
  assert.ok(slices > 1, `slices ${slices}`);
  assert.equal(x.output(), "300000\r\n");
  assert.equal(r.view.status.text, "Run ended");
  assert.equal(named(r.view.var.cells).i, "300000");
});

test("step line follows the statements into a function, with its cells named bottom first", () => {
  const x = session(program);
  const statuses = [];
  let inside = null;
  for (let r = x.run("line"); r.view.watching; r = x.run("line")) {
    statuses.push(r.view.status.text);
    if (r.view.status.line === 3) inside = r.view;
  }
  assert.deepEqual(statuses, ["Watching the run: it stands before its first instruction", "At line 5",
    "At line 3", "At line 4", "At line 5", "At line 6"]);
  assert.equal(x.status(), "Run ended");
  // Cell 0 first: the global, then the call's frame with its result and parameter.
  assert.deepEqual(inside.var.cells.slice(0, 3).map((c) => c[1] + "/" + c[4]), ["total/main", "Twice/Twice", "n/Twice"]);
  assert.equal(named(inside.var.cells).n, "21");
  assert.equal(inside.machine.frameVarFrom, 1);
  assert.equal(inside.machine.registers, `PC ${inside.machine.pc}  BP ${inside.machine.bp}  Line 3`);
  assert.ok(inside.addr.cells.some((c) => c[1] === "return addr"));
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
  assert.equal(x.run("toLine", 8).view.status.text, "At line 8");
  const r = x.run("over", 0, 1);
  assert.ok(x.calls > 1, `calls ${x.calls}`);
  assert.equal(r.view.status.text, "At line 9");

  const y = session(busy);
  assert.equal(y.run("toLine", 5).view.machine.depth, 1);
  const out = y.run("out", 0, 1);
  assert.deepEqual([out.view.status.text, out.view.machine.depth], ["At line 8", 0]);
});

test("step back goes back by the unit of the last step, and the output with it", () => {
  const x = session('Dim g = 1\nprint("a")\ng = g + 1\nprint("b")\n');
  x.run("line");
  x.run("line");
  x.run("line");
  assert.equal(x.status(), "At line 2");
  const before = x.view();
  const outBefore = x.output();
  x.run("line");
  x.run("line");
  assert.equal(x.output(), "a\r\n");
  assert.equal(x.view().stepBackUnit, "line");
  for (const line of [3, 2]) assert.equal(x.run("back").view.status.text, `At line ${line}`);
  const after = x.view();
  assert.deepEqual([after.machine, after.var], [before.machine, before.var]);
  assert.equal(x.output(), outBefore);
  x.run("instruction");
  assert.equal(x.view().stepBackUnit, "instruction");
  const steps = x.view().machine.steps;
  assert.equal(x.run("back").view.machine.steps, steps - 1);
  // At the very start there is nothing to go back to.
  const y = session(program);
  y.run("line");
  assert.equal(y.view().canStepBack, false);
  assert.equal(y.run("back").view.machine.steps, 0);
});

test("a breakpoint stops at its line each time, and continuing does not stop on it again at once", () => {
  const x = session("Dim i\ni = 0\nWhile i < 3\n    i = i + 1\nWend\nprint(cstr(i))", { breakpoints: [4] });
  assert.deepEqual(x.last().view.breakpoints, [4]);
  const halts = [];
  for (let r = x.run("run"); r.view.watching; r = x.run("continue")) halts.push(r.view.status.text);
  assert.deepEqual(halts, Array(3).fill("Stopped at a breakpoint on line 4"));
  assert.equal(x.status(), "Run ended");
});

test("breakpoints are the model's: they move with an edit and go with Open", () => {
  const x = session("Dim n = 0\nn = n + 1\nprint(n)\n", { breakpoints: [2, 3] });
  assert.deepEqual(x.take(x.s.toggleBreakpoint(3)).view.breakpoints, [2]);
  let r = x.take(x.s.edit("' a comment\nDim n = 0\nn = n + 1\nprint(n)\n"));
  assert.deepEqual(r.view.breakpoints, [3]);
  r = x.take(x.s.open("other.vb", "print(1)\n"));
  assert.deepEqual([r.view.breakpoints, r.view.title], [[], "Execution Window - other.vb"]);
  assert.deepEqual(x.take(x.s.setBreakpoints("1")).view.breakpoints, [1]);
  assert.deepEqual(x.take(x.s.clearBreakpoints()).view.breakpoints, []);
});

test("Open clears the machine, the output and the title's name; an edit makes the panes stale", () => {
  const x = session('print("shown")\n', { name: "shown.vb" });
  assert.equal(x.run("run").view.status.text, "Run ended");
  assert.equal(x.output(), "shown\r\n");
  assert.equal(x.view().title, "Execution Window - shown.vb");
  let r = x.take(x.s.edit('print("edited")\n'));
  assert.equal(r.view.stale, true);
  assert.equal(r.view.status.text, "Run ended (the text changed since: the panes show the text compiled last)");
  assert.equal(x.s.spanOfRow(2), "{}", "no links while the text is not the one compiled");
  r = x.take(x.s.open("", ""));
  assert.deepEqual([r.view.title, r.view.status.text, r.view.machine.shown, r.view.machine.varCount, x.output()],
    ["Execution Window - Untitled", "No program compiled: Run compiles the text", false, 0, ""]);
});

test("an instruction's span in the text while the text is the one compiled", () => {
  const x = session("Dim a\na = 1 + 2\nprint(a)\n");
  const { compiled } = x.take(x.s.compile());
  const row = compiled.listing.findIndex(([t]) => /IBINOP \+/.test(t));
  assert.deepEqual(JSON.parse(x.s.spanOfRow(row)).span.slice(0, 3), [2, 1, 2]);
});

for (const watch of [false, true]) {
  test(`inputbox and msgbox wait for an answer; Cancel gives an empty text (${watch ? "watched" : "plain"} run)`, () => {
    const x = session('Dim a\nSub Ask(ByVal p)\n    a = inputbox(p)\nEnd Sub\nAsk("Name?")\nprint("[" & a & "]")\n' +
      'a = inputbox("Again?")\nprint("[" & a & "]")\nmsgbox("bye")\nprint("end")');
    let r;
    if (watch) {
      assert.equal(x.run("line").view.watching, true);
      r = x.run("continue");
    } else {
      r = x.run("run");
    }
    assert.deepEqual([r.halt, r.box], ["box", { kind: "inputbox", text: "Name?" }]);
    x.s.answer(false, "Ada");
    r = x.run("resume");
    assert.deepEqual([r.halt, r.box.text, x.output()], ["box", "Again?", "[Ada]\r\n"]);
    x.s.answer(true, "ignored");
    r = x.run("resume");
    assert.deepEqual([r.halt, r.box, x.output()], ["box", { kind: "msgbox", text: "bye" }, "[Ada]\r\n[]\r\n"]);
    x.s.answer(false, "");
    assert.equal(x.run("resume").view.status.text, "Run ended");
    assert.equal(x.output(), "[Ada]\r\n[]\r\nend\r\n");
  });
}

test("a run-time error of a plain run shows what stepping to it shows: the named cells, the frames, the advice", () => {
  const source = 'Dim a = 1\nSub F(ByVal s)\n    a = s & 1\nEnd Sub\nprint("before")\nF("x")\n';
  const views = [];
  for (const cmd of ["run", "continue"]) {
    const x = session(source);
    const r = x.run(cmd);
    assert.equal(r.view.status.text, "Runtime Error: (1) Type Mismatch Line: 3");
    assert.equal(r.view.errorLine, 3);
    assert.match(r.view.hint, /\(string & integer\)/);
    assert.equal(x.output(), "before\r\n");
    views.push(r.view);
  }
  assert.deepEqual(views[0].var.cells.slice(0, 3), [[0, "a", "integer", "1", "main"], [1, "F", "empty", "0", "F"],
    [2, "s", "string", '"x"', "F"]]);
  // The same view but for what the plain run did to get there: it was made again
  // under watch up to the error, and it took no step to undo.
  const same = ({ replayed, stepBackUnit, ...v }) => v;
  assert.deepEqual(same(views[0]), same(views[1]));
});

// Finding: the page threw "Maximum call stack size exceeded" and froze on a
// runaway recursion, building rows and JSON for millions of cells. The error
// comes within a bounded number of calls, and a view of the deepest stack
// carries the counts and the rows asked for only.
test("runaway recursion ends with Out of stack space, plain or watched, and its view stays small", () => {
  const source = "Sub R(ByVal n)\n    R(n + 1)\nEnd Sub\nR(1)\n";
  const ends = [];
  for (const breakpoints of [[], [4]]) {
    const x = session(source, { breakpoints, window: [-1, 60, -1, 60] });
    let r = x.run("run", 0, 25);
    if (breakpoints.length) r = x.run("continue", 0, 25);
    assert.equal(r.view.status.text, "Runtime Error: (1C) Out of stack space Line: 2");
    assert.ok(x.calls < 2000, `calls ${x.calls}`);
    const m = r.view.machine;
    assert.ok(m.depth > 10000, `depth ${m.depth}`);
    assert.ok(JSON.stringify(r).length < 64 * 1024, `report of ${JSON.stringify(r).length} bytes`);
    // The window follows the innermost frame: its cells are named and framed.
    const frame = r.view.var.cells.filter((c) => c[0] >= m.frameVarFrom);
    assert.deepEqual(frame.map((c) => c[1] + "/" + c[4]), ["R/R", "n/R"]);
    // A third of the window before the frame's first cell, up to the top.
    assert.equal(r.view.var.from, m.frameVarFrom - 20);
    assert.equal(r.view.var.cells.length, m.varCount - r.view.var.from);
    // The bottom of the stack, as the view script has it.
    x.s.setWindow(0, 2, 0, 1);
    const bottom = x.view();
    assert.deepEqual(bottom.var.cells, [[0, "R", "empty", "0", "R"], [1, "n", "integer", "1", "R"]]);
    assert.deepEqual(bottom.addr.cells, [[0, "caller's BP", "integer", "0", "R"]]);
    ends.push([m.depth, m.varCount, m.addrCount]);
  }
  assert.deepEqual(ends[1], ends[0], "the same depth plain and watched");
  const batch = JSON.parse(nbx.runBatch("run", source, ""));
  assert.equal(batch.err, "Runtime Error: (1C) Out of stack space Line: 2\n");
});

test("a view of a stack 10,000 calls deep carries the rows asked for, not the stack", () => {
  const x = session("Dim d\nSub R(ByVal n)\n    Dim here\n    here = n\n    If n < 12000 Then R(n + 1)\n    d = n\n" +
    "End Sub\nR(1)\n", { breakpoints: [6], window: [-1, 90, -1, 90] });
  const r = x.run("run");
  assert.equal(r.view.status.text, "Stopped at a breakpoint on line 6");
  assert.equal(r.view.machine.depth, 12000);
  const json = x.s.view();
  assert.ok(json.length < 64 * 1024, `view of ${json.length} bytes`);
  for (const from of [0, 5000, r.view.machine.varCount - 3]) {
    x.s.setWindow(from, 3, from, 3);
    const v = x.view();
    assert.deepEqual(v.var.cells.map((c) => c[0]), [from, from + 1, from + 2]);
    assert.equal(v.var.from, from);
    assert.ok(v.var.cells.every((c) => c[4] !== ""), "every cell framed");
  }
});

test("Stop ends an endless loop as a stop at its line, plain or watched", () => {
  for (const breakpoints of [[], [1]]) {
    const x = session("Dim i\nWhile True\n    i = 1\nWend", { breakpoints });
    let r = x.command("run", 0, 5);
    if (breakpoints.length) r = x.command("continue", 0, 5);
    assert.equal(r.halt, "slice");
    r = x.take(x.s.stop());
    assert.match(r.view.status.text, /^Stopped at line [234]$/);
    assert.equal(r.view.running, false);
    assert.equal(x.command("resume").view.status.text, r.view.status.text, "the run stays over");
  }
});

// Finding: Pause of a plain run that prints made the run again from its start
// under watch (seconds for a long run). Now the model watches it on from where
// it stands: nothing is run again.
test("Pause between two slices of a plain run watches it where it stands, with nothing run again", () => {
  const x = session('Dim i, r\ni = 0\nr = rnd()\nWhile True\n    i = i + 1\n    print(i)\nWend');
  let r = x.command("run", 0, 5);
  while (r.halt === "slice" && r.view.machine.steps < 400000) r = x.command("resume", 0, 5);
  assert.equal(r.halt, "slice");
  assert.equal(r.view.machine.named, false);
  const plain = r.view.machine;
  const printed = x.output();
  r = x.take(x.s.pause());
  assert.match(r.view.status.text, /^Paused at line [4567]$/);
  assert.equal(r.view.replayed, 0);
  assert.deepEqual([r.view.machine.pc, r.view.machine.steps], [plain.pc, plain.steps]);
  assert.equal(r.view.machine.named, true);
  assert.equal(r.view.var.cells[0][4], "main");
  assert.equal(x.output(), printed, "what was printed stays, once");
  const i = Number(named(r.view.var.cells).i);
  assert.ok(i > 1000, `i = ${i}`);
  assert.equal(x.run("line").view.status.text.startsWith("At line "), true);
  assert.equal(x.command("continue", 0, 5).halt, "slice");
  assert.match(x.take(x.s.pause()).view.status.text, /^Paused at line [4567]$/);
  assert.ok(Number(named(x.view().var.cells).i) > i);
  assert.match(x.take(x.s.stop()).view.status.text, /^Stopped at line [4567]$/);
});

test("a plain run paused after an inputbox and a msgbox is watched where it stands; no box again", () => {
  const x = session('Dim a\nDim i = 0\na = inputbox("Name?")\nmsgbox("Hi " & a)\nWhile True\n    i = i + 1\nWend');
  assert.equal(x.run("run").box.kind, "inputbox");
  x.s.answer(false, "Ada");
  assert.deepEqual(x.run("resume").box, { kind: "msgbox", text: "Hi Ada" });
  x.s.answer(false, "");
  assert.equal(x.command("resume", 0, 5).halt, "slice");
  const r = x.take(x.s.pause());
  assert.match(r.view.status.text, /^Paused at line [567]$/);
  assert.equal(r.view.replayed, 0);
  assert.equal(named(r.view.var.cells).a, '"Ada"');
  assert.equal(x.command("continue", 0, 5).halt, "slice", "no box again");
  x.take(x.s.stop());
});

// Finding: the page's Animate never stopped at a breakpoint.
test("an animation's step says whether the animation goes on: not on a breakpoint, not at the end", () => {
  const x = session('Dim a\na = 1\na = 2\nprint(a)\n', { breakpoints: [3] });
  const goesOn = [];
  let r;
  do {
    r = x.run("animate");
    goesOn.push(r.animates);
  } while (r.animates && goesOn.length < 100);
  assert.equal(r.view.status.text, "At line 3");
  assert.equal(goesOn.at(-1), false);
  assert.ok(goesOn.slice(0, -1).every((g) => g === true));
  do r = x.run("animate");
  while (r.animates && goesOn.push(true) < 200);
  assert.equal(r.view.status.text, "Run ended");
  assert.equal(x.output(), "2\r\n");
});

test("the Legend's words are the core's: instructions from the instruction table, type and frame names", () => {
  const w = JSON.parse(nbx.vocabulary());
  assert.equal(w.instructions.length, 16);
  assert.deepEqual(w.instructions[3].slice(0, 4), [3, "IFCALL", 3, ["addr", "pars"]]);
  // What it does, to each stack, in the words of the instruction reference.
  assert.equal(w.instructions[3][4], "calls the compiled Sub or Function at the target");
  assert.match(w.instructions[3][6], /pushes the return address/);
  assert.deepEqual(w.types.map(([, n]) => n), ["empty", "integer", "string", "boolean", "real"]);
  assert.deepEqual(w.frames, { main: "main", newFrame: "new frame" });
  assert.ok(w.binaryOperators.some(([, n]) => n === "&"));
  assert.ok(w.builtins.some(([, n]) => n === "inputbox"));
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
