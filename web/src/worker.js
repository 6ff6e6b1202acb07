// The machine's thread: one workbench session of the WebAssembly module (the
// presentation model with a JSON face). A command runs in calls of a few
// milliseconds, so that the page's Pause and Stop reach it between two calls;
// the model's view and what the program printed are posted as it goes, at least
// every kViewMs. msgbox and inputbox stop the command until the page answers.
// Nothing is worked out here: the reports are the module's, passed on.
/* global importScripts, createNbx */
importScripts("nbxweb.js");

const kSliceMs = 10;
const kViewMs = 50;

let nbx = null;
let session = null;
let walk = null;      // the grammar explorer and the parse walk, made when first asked for
let running = false;  // calls of the command go on
let waiting = false;  // a box is open on the page
let command = null;   // the command in progress, then "resume"
let arg = 0;
let posted = 0;       // when the last view went to the page
const ready = createNbx().then((m) => {
  nbx = m;
  session = new m.Session();
});

function post(type, data) {
  self.postMessage({ type, ...data });
}

// Posts a report of the module, with the messages it answers (seqs); a box
// waits for the page's answer.
function report(r, ...seqs) {
  posted = Date.now();
  if (r.halt === "box") waiting = true;
  post("report", { report: r, seqs: seqs.filter((s) => s !== null) });
}

// The command in progress ends with this message's answer (pause, stop, open).
function endCommand() {
  const seq = running ? commandSeq : null;
  running = false;
  return seq;
}

// Schedules the next call behind any message that is waiting.
const channel = new MessageChannel();
channel.port1.onmessage = () => {
  try {
    slice();
  } catch (err) {
    fault(err, null);
  }
};
function later() {
  channel.port2.postMessage(null);
}

let commandSeq = null;
function slice() {
  if (!running || waiting) return;
  const r = JSON.parse(session.command(command, arg, kSliceMs));
  command = "resume";
  if (r.halt === "slice") {
    // The output goes to the page as it comes; the view at most every kViewMs.
    if (Date.now() - posted >= kViewMs || r.compiled) report(r);
    else if (r.output.text || r.output.replace) post("output", { output: r.output });
    later();
    return;
  }
  running = false;
  report(r, commandSeq);
}

function go(cmd, a, seq) {
  command = cmd;
  arg = a;
  commandSeq = seq;
  running = true;
  waiting = false;
  later();
}

// The engine optimises the fast loop only after it has run a while, and a call
// already running keeps the code it began with: a short loop, run once while the
// page opens, lets the first Run of the user's program start on the optimised code.
function warmUp() {
  if (running) return;
  const s = new nbx.Session();
  s.open("", "Dim i\nWhile True\n    i = i + 1\nWend");
  s.command("run", 0, 15);
  for (let n = 0; n < 10; n++) s.command("resume", 0, 15);
  s.delete();
}

function parseWalk() {
  if (!walk) walk = new nbx.ParseWalk();
  return walk;
}

// Each message names a call of the session; seq comes back with its report.
const commands = {
  examples() {
    post("examples", {
      list: JSON.parse(nbx.listExamples()).filter((f) => f.endsWith(".vb")),
      start: nbx.readData("start.txt"),
      vocabulary: JSON.parse(nbx.vocabulary()),
    });
    setTimeout(warmUp, 0);
  },
  example({ name }) {
    post("example", { name, text: nbx.readData("examples/" + name) });
  },
  views({ source }) {
    post("views", { views: JSON.parse(nbx.frontEnd(source)) });
  },
  // The parse walk: a text to walk (optional), a walk command (optional), and
  // how the moment is drawn (the tree folded, the whole automaton).
  walk({ text, what, fold, whole, radius }) {
    const w = parseWalk();
    w.setRadius(radius ?? 1);
    if (text !== undefined) w.open(text);
    if (what) w.command(what);
    const views = text !== undefined ? JSON.parse(w.views()) : undefined;
    post("moment", { moment: JSON.parse(w.moment(!!fold, !!whole)), views });
  },
  // The grammar explored; the dialect's comes with its source, for the Grammar editor.
  grammar() {
    const grammar = JSON.parse(parseWalk().grammar());
    post("grammar", { grammar, source: grammar.dialect ? nbx.readData("nbx.grm") : undefined });
  },
  // Another grammar explored (its source built in the module), or the dialect's again.
  useGrammar({ source, name }) {
    post("grammar", { grammar: JSON.parse(parseWalk().useGrammar(source, name ?? "grammar")), changed: true });
  },
  // The action the walk takes in a conflicting cell.
  choose({ conflict, action }) {
    post("grammar", { grammar: JSON.parse(parseWalk().choose(conflict, action)), chosen: true });
  },
  useDialect() {
    post("grammar", { grammar: JSON.parse(parseWalk().useDialect()), changed: true, source: nbx.readData("nbx.grm"),
      replace: true });
  },
  errors() {
    post("errors", { errors: JSON.parse(parseWalk().errors()) });
  },
  table() {
    post("table", { table: JSON.parse(parseWalk().table()) });
  },
  state({ state, lookahead }) {
    post("state", { view: JSON.parse(parseWalk().state(state, lookahead ?? -1)) });
  },
  open({ name, text, breakpoints, seq }) {
    const ended = endCommand();
    waiting = false;
    let r = JSON.parse(session.open(name, text));
    if (breakpoints) r = { ...JSON.parse(session.setBreakpoints(breakpoints.join(","))), output: r.output };
    report(r, seq, ended);
  },
  edit({ text, seq }) {
    report(JSON.parse(session.edit(text)), seq);
  },
  toggle({ line, seq }) {
    report(JSON.parse(session.toggleBreakpoint(line)), seq);
  },
  clear({ seq }) {
    report(JSON.parse(session.clearBreakpoints()), seq);
  },
  compile({ seq }) {
    const ended = endCommand();
    waiting = false;
    report(JSON.parse(session.compile()), seq, ended);
  },
  // The rows of the stacks the page shows (a negative from follows the frame).
  window({ window: w, seq }) {
    session.setWindow(w.varFrom, w.varCount, w.addrFrom, w.addrCount);
    post("cells", { view: JSON.parse(session.view()), seqs: [seq] });
  },
  span({ row, seq }) {
    post("span", { ...JSON.parse(session.spanOfRow(row)), seqs: [seq] });
  },
  command({ what, arg: a, window: w, seq }) {
    if (waiting || running) {
      post("report", { report: null, seqs: [seq] });
      return;
    }
    if (w) session.setWindow(w.varFrom, w.varCount, w.addrFrom, w.addrCount);
    go(what, a, seq);
  },
  answer({ cancel, text, seq }) {
    session.answer(!!cancel, text ?? "");
    go("resume", 0, seq);
  },
  pause({ seq }) {
    const ended = endCommand();
    report(JSON.parse(session.pause()), seq, ended);
  },
  stop({ seq }) {
    const ended = endCommand();
    waiting = false;
    report(JSON.parse(session.stop()), seq, ended);
  },
};

self.onmessage = async (e) => {
  await ready;
  try {
    commands[e.data.cmd](e.data);
  } catch (err) {
    fault(err, e.data.seq);
  }
};

function fault(err, seq) {
  const ended = endCommand();
  post("fault", { text: String(err && err.message ? err.message : err), seqs: [seq, ended].filter((s) => s != null) });
}
