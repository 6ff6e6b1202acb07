// nbx dap with a real client: Microsoft's DebugClient, the client VS Code's own
// debug adapters are tested with, launches `nbx dap` on examples/procedures.vb,
// hits a breakpoint, steps in, over, back and out, reads the frames and the
// named variables, goes back to the breakpoint with reverse continue, continues
// to the end and reads the output.
//   NBX=path/to/nbx NBX_EXAMPLES=path/to/examples node --test
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const nbx = process.env.NBX;
const program = path.join(process.env.NBX_EXAMPLES, 'procedures.vb');

// The client spawns "runtime executable": nbx with its command.
function client() {
  const dc = new DebugClient(nbx, 'dap', 'nbx');
  dc.defaultTimeout = 30000;  // a build under the sanitizers is slow
  return dc;
}

async function top(dc) {
  const r = await dc.stackTraceRequest({ threadId: 1 });
  return r.body.stackFrames;
}
async function locals(dc, frame) {
  const scopes = (await dc.scopesRequest({ frameId: frame.id })).body.scopes;
  const named = {};
  for (const scope of scopes) {
    const vars = (await dc.variablesRequest({ variablesReference: scope.variablesReference })).body.variables;
    named[scope.name] = Object.fromEntries(vars.map((v) => [v.name, `${v.type} ${v.value}`]));
  }
  return named;
}
async function step(dc, request, reason = 'step') {
  const stopped = dc.waitForEvent('stopped');
  await request;
  assert.equal((await stopped).body.reason, reason);
  return top(dc);
}

test('a learner steps through procedures.vb in a DAP client', async () => {
  const dc = client();
  await dc.start();
  let stdout = '';
  dc.on('output', (e) => {
    if (e.body.category === 'stdout') stdout += e.body.output;
  });
  try {
    // The breakpoint on AddUp's While, hit when AddUp(10) is called from line 40.
    await dc.hitBreakpoint({ program }, { path: program, line: 13 });
    let frames = await top(dc);
    assert.deepEqual(frames.map((f) => [f.name, f.line]), [['AddUp', 13], ['main', 40]]);
    assert.equal(frames[0].source.path, program);
    const named = await locals(dc, frames[0]);
    assert.deepEqual(named['Locals of AddUp'], { AddUp: 'empty 0', n: 'integer 10', total: 'integer 0' });
    assert.deepEqual(named.Globals, { total: 'integer 100', product: 'empty 0' });

    // Step Line into the loop's body, Step Over its next line, and back.
    frames = await step(dc, dc.stepInRequest({ threadId: 1 }));
    assert.equal(frames[0].line, 14);
    frames = await step(dc, dc.nextRequest({ threadId: 1 }));
    assert.equal(frames[0].line, 15);
    assert.equal((await dc.evaluateRequest({ expression: 'total', frameId: frames[0].id })).body.result, '10');
    frames = await step(dc, dc.stepBackRequest({ threadId: 1 }));
    assert.equal(frames[0].line, 14);
    assert.equal((await dc.evaluateRequest({ expression: 'total', frameId: frames[0].id })).body.result, '0');

    // Step Out runs the loop on, into the breakpoint; without it Step Out returns to
    // the call on line 40, and Step Line enters Show with its arguments.
    frames = await step(dc, dc.stepOutRequest({ threadId: 1 }), 'breakpoint');
    assert.deepEqual(frames.map((f) => [f.name, f.line]), [['AddUp', 13], ['main', 40]]);
    assert.equal((await dc.evaluateRequest({ expression: 'n', frameId: frames[0].id })).body.result, '9');
    await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [] });
    frames = await step(dc, dc.stepOutRequest({ threadId: 1 }));
    assert.deepEqual(frames.map((f) => [f.name, f.line]), [['main', 40]]);
    frames = await step(dc, dc.stepInRequest({ threadId: 1 }));
    assert.deepEqual(frames.map((f) => [f.name, f.line]), [['Show', 8], ['main', 40]]);
    assert.deepEqual((await locals(dc, frames[0]))['Locals of Show'], { Show: 'empty 0', label: 'string "AddUp(10)"', value: 'integer 55' });

    // The disassembly where Show stands carries its line.
    const listing = await dc.disassembleRequest({
      memoryReference: frames[0].instructionPointerReference, instructionCount: 1,
    });
    assert.equal(listing.body.instructions[0].address, frames[0].instructionPointerReference);
    assert.equal(listing.body.instructions[0].line, 8);

    // Reverse continue: back to the last time the While was reached, as AddUp ended.
    const set = await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [{ line: 13 }] });
    assert.equal(set.body.breakpoints[0].verified, true);
    frames = await step(dc, dc.reverseContinueRequest({ threadId: 1 }), 'breakpoint');
    assert.deepEqual(frames.map((f) => [f.name, f.line]), [['AddUp', 13], ['main', 40]]);
    assert.equal((await dc.evaluateRequest({ expression: 'n', frameId: frames[0].id })).body.result, '0');
    assert.equal(stdout, '');

    // Without breakpoints the run goes to its end.
    await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [] });
    const terminated = dc.waitForEvent('terminated');
    const exited = dc.waitForEvent('exited');
    await dc.continueRequest({ threadId: 1 });
    assert.equal((await exited).body.exitCode, 0);
    await terminated;
    assert.equal(stdout, fs.readFileSync(path.join(process.env.NBX_EXAMPLES, 'procedures.out'), 'utf8'));
  } finally {
    await dc.stop();
  }
});

test('a pause reaches a program that never ends', async () => {
  const dir = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'nbx-dap-'));
  const endless = path.join(dir, 'endless.vb');
  fs.writeFileSync(endless, 'Dim i = 0\nWhile True\n    i = i + 1\nWend\n');
  const dc = client();
  await dc.start();
  try {
    await Promise.all([dc.configurationSequence(), dc.launch({ program: endless })]);
    const frames = await step(dc, dc.pauseRequest({ threadId: 1 }), 'pause');
    assert.equal(frames[0].name, 'main');
    assert.ok(frames[0].line >= 2 && frames[0].line <= 4, `line ${frames[0].line}`);
  } finally {
    await dc.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
