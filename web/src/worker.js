// The machine's thread. It compiles and runs the program in slices of a few
// milliseconds, so that the page's Pause and Stop reach it between two slices, and
// posts what the program prints as it goes. msgbox and inputbox stop the run until
// the page answers.
/* global importScripts, createNbx */
importScripts("nbxweb.js");

const kSliceMs = 15;
const kBudget = 4096;

let nbx = null;
let session = null;
let running = null;  // the mode of the run in progress ("continue", "line", ...), or null
let waiting = false; // a box is open on the page
const ready = createNbx().then((m) => {
  nbx = m;
  session = new m.Session();
});

function post(type, data) {
  self.postMessage({ type, ...data });
}

function state() {
  return JSON.parse(session.state());
}

// Reports a halt; the run is over or waits for the next command.
function halted(r) {
  running = null;
  const finished = r.halt === "end" || r.halt === "error";
  post("halted", { report: r, state: finished ? null : state() });
}

// Schedules the next slice behind any message that is waiting.
const channel = new MessageChannel();
channel.port1.onmessage = () => slice();
function later() {
  channel.port2.postMessage(null);
}

function slice() {
  if (!running || waiting) return;
  const until = performance.now() + kSliceMs;
  let output = "";
  for (;;) {
    const r = JSON.parse(session.run(running, kBudget));
    output += r.output;
    if (r.halt !== "slice") {
      r.output = output;
      if (r.halt === "inputbox" || r.halt === "msgbox") {
        waiting = true;
        post("box", { report: r });
      } else {
        halted(r);
      }
      return;
    }
    if (performance.now() >= until) break;
  }
  if (output) post("output", { text: output });
  later();
}

function go(mode) {
  running = mode;
  later();
}

const commands = {
  examples() {
    post("examples", {
      list: JSON.parse(nbx.listExamples()).filter((f) => f.endsWith(".vb")),
      start: nbx.readData("start.txt"),
    });
  },
  example({ name }) {
    post("example", { name, text: nbx.readData("examples/" + name) });
  },
  compile({ source }) {
    post("compiled", { result: JSON.parse(session.compile(source)) });
  },
  // Compiles and prepares a run; mode: run at once ("continue") or stand before the
  // first instruction (null).
  start({ source, breakpoints, mode, seed }) {
    running = null;
    waiting = false;
    const result = JSON.parse(session.compile(source));
    post("compiled", { result });
    if (!result.ok) return;
    session.setBreakpoints(breakpoints.join(","));
    const r = JSON.parse(session.start(seed ?? -1, 0));
    if (r.halt === "error" || !mode) {
      halted(r);
    } else {
      post("started", { state: state() });
      go(mode);
    }
  },
  breakpoints({ breakpoints }) {
    session.setBreakpoints(breakpoints.join(","));
  },
  resume({ mode }) {
    if (!waiting) go(mode);
  },
  answer({ cancel, text, mode }) {
    session.answer(!!cancel, text ?? "");
    waiting = false;
    go(mode);
  },
  pause() {
    if (!running) return;
    running = null;
    const st = state();
    post("halted", { report: { halt: "paused", output: "", row: st.row }, state: st });
  },
  stop() {
    running = null;
    waiting = false;
    post("halted", { report: JSON.parse(session.stop()), state: null });
  },
};

self.onmessage = async (e) => {
  await ready;
  try {
    commands[e.data.cmd](e.data);
  } catch (err) {
    running = null;
    post("fault", { text: String(err && err.message ? err.message : err) });
  }
};
