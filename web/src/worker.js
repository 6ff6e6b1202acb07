// The machine's thread. A plain Run goes through the machine's fast loop and a
// watched run through the debug session, both in slices of a few milliseconds, so
// that the page's Pause and Stop reach them between two slices; what the program
// prints is posted as it goes. msgbox and inputbox stop the run until the page
// answers.
/* global importScripts, createNbx */
importScripts("nbxweb.js");

const kSliceMs = 25;

let nbx = null;
let session = null;
let running = false;  // slices go on
let waiting = false;  // a box is open on the page
let command = null;   // the watched command in progress, or "resume"
let arg = 0;
const ready = createNbx().then((m) => {
  nbx = m;
  session = new m.Session();
});

function post(type, data) {
  self.postMessage({ type, ...data });
}

const state = () => JSON.parse(session.state());


// Reports how the call ended, with the state the machine stands in; false for
// a slice, after which the run goes on.
function report(r) {
  if (r.halt === "slice") return false;
  running = false;
  if (r.halt === "inputbox" || r.halt === "msgbox") {
    waiting = true;
    post("box", { report: r });
  } else {
    post("halted", { report: r, state: state() });
  }
  return true;
}

// Schedules the next slice behind any message that is waiting.
const channel = new MessageChannel();
channel.port1.onmessage = () => slice();
function later() {
  channel.port2.postMessage(null);
}

function slice() {
  if (!running || waiting) return;
  const r = JSON.parse(session.command(command, arg, kSliceMs));
  command = "resume";
  if (r.output || r.replace) post("output", { text: r.output, replace: r.replace });
  r.output = "";
  if (!report(r)) later();
}

// The engine optimises the fast loop only after it has run a while, and a call
// already running keeps the code it began with: a short loop, run once while the
// page opens, lets the first Run of the user's program start on the optimised code.
function warmUp() {
  if (running) return;
  const s = new nbx.Session();
  s.compile("Dim i\nWhile True\n    i = i + 1\nWend");
  s.start(false, 1);
  for (let n = 0; n < 10; n++) s.command("resume", 0, 15);
  s.delete();
}

function go(cmd, a = 0) {
  command = cmd;
  arg = a;
  running = true;
  later();
}

const commands = {
  examples() {
    post("examples", {
      list: JSON.parse(nbx.listExamples()).filter((f) => f.endsWith(".vb")),
      start: nbx.readData("start.txt"),
    });
    setTimeout(warmUp, 0);
  },
  example({ name }) {
    post("example", { name, text: nbx.readData("examples/" + name) });
  },
  views({ source }) {
    post("views", { views: JSON.parse(nbx.frontEnd(source)) });
  },
  // Compiles and prepares a run: watch (a debug session) or a plain run; then
  // runs the command given (none: stand before the first instruction).
  start({ source, breakpoints, watch, what, arg: a, seed }) {
    running = false;
    waiting = false;
    const result = JSON.parse(session.compile(source));
    post("compiled", { result });
    if (!result.ok) return;
    session.setBreakpoints(breakpoints.join(","));
    const r = JSON.parse(session.start(!!watch, seed ?? -1));
    if (r.halt === "error" || !what) {
      report(r);
    } else {
      post("started", { state: state() });
      go(what, a);
    }
  },
  breakpoints({ breakpoints }) {
    session.setBreakpoints(breakpoints.join(","));
  },
  command({ what, arg: a }) {
    if (!waiting) go(what, a);
  },
  answer({ cancel, text }) {
    session.answer(!!cancel, text ?? "");
    waiting = false;
    go("resume");
  },
  pause() {
    if (!running) return;
    running = false;
    report(JSON.parse(session.stop(true)));
  },
  stop() {
    running = false;
    waiting = false;
    report(JSON.parse(session.stop(false)));
  },
};

self.onmessage = async (e) => {
  await ready;
  try {
    commands[e.data.cmd](e.data);
  } catch (err) {
    running = false;
    post("fault", { text: String(err && err.message ? err.message : err) });
  }
};
