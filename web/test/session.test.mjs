// The workbench session of the WebAssembly module: stepping, breakpoints, the boxes
// a program waits on, named stack cells and Stop.
import { test } from "node:test";
import assert from "node:assert/strict";
import { loadNbx } from "./nbx.mjs";

const nbx = await loadNbx();

function session(source, breakpoints = "") {
  const s = new nbx.Session();
  const compiled = JSON.parse(s.compile(source));
  s.setBreakpoints(breakpoints);
  return { s, compiled, start: () => JSON.parse(s.start(1, 0)), run: (mode, n = 100000) => JSON.parse(s.run(mode, n)),
    state: () => JSON.parse(s.state()) };
}

const program = [
  "Dim total",            // 1
  "Function Twice(ByVal n)", // 2
  "    Twice = n * 2",    // 3
  "End Function",         // 4
  "total = Twice(21)",    // 5
  "print(cstr(total))",   // 6
].join("\n");

test("a compile error gives the log line with its place and no run", () => {
  const { s, compiled } = session("Dim x\nx = = 1\n");
  assert.equal(compiled.ok, false);
  assert.match(compiled.log.join("\n"), /SYNTAX ERROR\. Line:2, Column:5/);
  assert.equal(JSON.parse(s.start(-1, 0)).halt, "error");
});

test("a compiled program lists its symbols and byte code", () => {
  const { compiled } = session(program);
  assert.equal(compiled.ok, true);
  assert.ok(compiled.symbols.some((l) => /Twice/i.test(l)));
  assert.ok(compiled.listing.some((l) => /IFCALL/.test(l)));
});

test("step line goes from row to row and names the procedure's cells", () => {
  const x = session(program);
  assert.equal(x.start().halt, "start");
  const rows = [];
  let r;
  let sawNamed = false;
  while ((r = x.run("line")).halt === "row") {
    rows.push(r.row);
    const st = x.state();
    if (r.row === 3) sawNamed = st.stackVar.some(([, name]) => name.toLowerCase() === "n");
  }
  assert.equal(r.halt, "end");
  assert.equal(r.output, "");  // output came with earlier reports
  assert.ok(rows.includes(3), `rows ${rows}`);
  assert.ok(sawNamed, "the parameter n is named inside Twice");
});

test("output arrives with the reports, CR LF per print", () => {
  const x = session(program);
  x.start();
  const r = x.run("continue");
  assert.deepEqual([r.halt, r.output], ["end", "42\r\n"]);
});

test("a breakpoint stops at its row each time, and continuing does not stop on it again at once", () => {
  const x = session("Dim i\ni = 0\nWhile i < 3\n    i = i + 1\nWend\nprint(cstr(i))", "4");
  x.start();
  const halts = [];
  for (let r = x.run("continue"); ; r = x.run("continue")) {
    if (r.halt === "end") break;
    halts.push(r.halt + ":" + r.row);
  }
  assert.deepEqual(halts, ["breakpoint:4", "breakpoint:4", "breakpoint:4"]);
});

test("slices: a run goes on where the budget ended", () => {
  const x = session("Dim i\ni = 0\nWhile i < 1000\n    i = i + 1\nWend\nprint(cstr(i))");
  x.start();
  let r;
  let slices = 0;
  let out = "";
  while ((r = x.run("continue", 100)).halt === "slice") {
    slices++;
    out += r.output;
  }
  assert.equal(r.halt, "end");
  assert.ok(slices > 10);
  assert.equal(out + r.output, "1000\r\n");
});

test("inputbox stops the run until answered; Cancel gives an empty text", () => {
  const x = session('Dim a\na = inputbox("Name?")\nprint("[" & a & "]")\na = inputbox("Again?")\nprint("[" & a & "]")\nmsgbox("bye")');
  x.start();
  let r = x.run("continue");
  assert.deepEqual([r.halt, r.text], ["inputbox", "Name?"]);
  assert.equal(x.run("continue").halt, "inputbox", "no answer yet: still waiting");
  x.s.answer(false, "Ada");
  r = x.run("continue");
  assert.deepEqual([r.halt, r.text, r.output], ["inputbox", "Again?", "[Ada]\r\n"]);
  x.s.answer(true, "ignored");
  r = x.run("continue");
  assert.deepEqual([r.halt, r.text, r.output], ["msgbox", "bye", "[]\r\n"]);
  x.s.answer(false, "");
  assert.equal(x.run("continue").halt, "end");
});

test("a run-time error ends the run with the text nbx prints", () => {
  const x = session('Dim a\na = 1\na = a & "x"\n');
  x.start();
  const r = x.run("continue");
  assert.deepEqual([r.halt, r.error], ["error", "(1) Type Mismatch Line: 3"]);
});

test("runaway recursion ends with Out of stack space", () => {
  const x = session("Sub F(ByVal n)\n    F(n + 1)\nEnd Sub\nF(1)");
  x.start();
  let r;
  while ((r = x.run("continue")).halt === "slice");
  assert.equal(r.halt, "error");
  assert.match(r.error, /^\(1C\) Out of stack space Line: 2$/);
  assert.equal(JSON.parse(nbx.runBatch("run", "Sub F(ByVal n)\n    F(n + 1)\nEnd Sub\nF(1)", "")).err,
    "Runtime Error: (1C) Out of stack space Line: 2\n");
});

test("Stop ends an endless loop with Stopped at its row", () => {
  const x = session("Dim i\nWhile True\n    i = 1\nWend");
  x.start();
  assert.equal(x.run("continue", 5000).halt, "slice");
  const r = JSON.parse(x.s.stop());
  assert.equal(r.halt, "error");
  assert.match(r.error, /^\(12\) Run stopped by request Line: [34]$/);
});

test("step instruction moves one instruction and the listing line follows", () => {
  const x = session(program);
  x.start();
  const before = x.state();
  assert.equal(x.run("instruction").halt, "step");
  const after = x.state();
  assert.ok(after.pc > before.pc);
  assert.equal(after.line, before.line + 1);
});
