// The page: the editor, the panes and the commands of the workbench, talking by
// messages to the machine in a worker (worker.js), which holds the presentation
// model. The page draws what the model's view says (the status, the title, the
// breakpoints, the named cells, the output, the hints) and works none of it out:
// it only lays it out, and keeps the keys and the scroll positions.
import { createEditor } from "./editor.js";
import { drawAutomaton, drawConflicts, drawErrors, drawForest, drawSets, drawState, drawSteps, drawTable, focusCell,
  markStep, markTable, zoomAutomaton } from "./grammar.js";
import { builtins } from "./nbxlang.js";
import { decodeProgram, encodeProgram } from "./share.js";
import { createStackTable } from "./stacktable.js";

const $ = (id) => document.getElementById(id);

let worker = null;
let view = null;        // the model's view of the last report
let compiled = null;    // the result of the last compilation
let box = null;         // the box the run waits for
let animating = null;   // the animation's timer
let stopTimer = null;
let follow = true;      // the stack panes scroll to the current frame

// --- messages to the worker ---------------------------------------------------------
//
// Every message has a number; the worker's answer names the numbers it answers,
// and body[data-pending] counts those not yet answered (a command counts until it
// is over), so that a script can wait for the page to be still.

let seq = 0;
let inFlight = null;  // the command in progress
const pending = new Set();
function markPending() {
  document.body.dataset.pending = String(pending.size + (editTimer ? 1 : 0));
}
function send(msg) {
  if (msg.cmd !== "edit") flushEdit();
  const n = ++seq;
  pending.add(n);
  markPending();
  worker.postMessage({ ...msg, seq: n });
  return n;
}
let stopSeq = null;
function answered(seqs) {
  for (const n of seqs ?? []) {
    pending.delete(n);
    if (n === inFlight) inFlight = null;
    if (n === stopSeq) {
      clearTimeout(stopTimer);
      stopSeq = null;
    }
  }
  markPending();
}

// --- the program's text ---------------------------------------------------------------

// The program is kept in the browser's storage a moment after each change, so a
// reload or a closed tab loses nothing.
const kStoreKey = "nimbracomp3.program";
const kStoreName = "nimbracomp3.name";
let saveTimer = null;
function keepProgram() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    try {
      localStorage.setItem(kStoreKey, editor.text());
      localStorage.setItem(kStoreName, programName);
    } catch {
      // storage full or forbidden: the page works on without it
    }
  }, 400);
}

// The model hears of every edit, a moment after the typing stops. The gutter
// draws the model's breakpoints only for the text the model has.
let editTimer = null;
let textVersion = 0;
let modelVersion = 0;
let programName = "";
function flushEdit() {
  if (!editTimer) return;
  clearTimeout(editTimer);
  editTimer = null;
  modelVersion = textVersion;
  send({ cmd: "edit", text: editor.text() });
}

let viewsStale = true;
const editor = createEditor($("editor"), (line) => toggleBreakpoint(line), () => {
  const walked = walkLive();
  textVersion++;
  keepProgram();
  clearTimeout(editTimer);
  editTimer = setTimeout(flushEdit, 150);
  markPending();
  viewsStale = true;
  if (frontEndTabShown()) requestViews();
  if (walked) walkStale();
});
// The whole text, for scripts that drive the page (the editor shows only what is in view).
$("editor").programText = () => editor.text();
$("editor").selectedText = () => {
  const { from, to } = editor.view.state.selection.main;
  return editor.view.state.sliceDoc(from, to);
};
$("editor").breakpointLines = () => editor.breakpoints();
$("editor").lookaheadText = () => editor.lookaheadText();
// The model's view the page drew last, for scripts that check what it was given.
$("status").modelView = () => view;

// Another program in place of the last one (New: no name, no text).
function openProgram(name, text) {
  stopAnimation();
  const walked = walkLive();
  programName = name;
  editor.setText(text);
  clearTimeout(editTimer);
  editTimer = null;
  textVersion++;
  modelVersion = textVersion;
  keepProgram();
  viewsStale = true;
  compiled = null;
  fillCompiled();
  send({ cmd: "open", name, text });
  if (frontEndTabShown()) requestViews();
  if (walked) walkStale();
}

function toggleBreakpoint(line) {
  send({ cmd: "toggle", line });
}

// --- panes ---------------------------------------------------------------------------

// The output pane keeps the last kKeepOutput characters of what the program
// printed and draws the last kShowOutput of them, once a frame: a loop that
// prints for minutes leaves the page as quick as one that prints a line.
const kKeepOutput = 1 << 21;
const kShowOutput = 1 << 14;
const output = $("output");
const outputNote = document.createElement("span");
outputNote.className = "output-note";
const outputBody = document.createTextNode("");
output.append(outputNote, outputBody);
let outputKept = "";
let outputDropped = 0;  // characters printed before those kept
let outputDrawn = true;
function appendOutput({ text, replace }) {
  if (replace) {
    outputKept = "";
    outputDropped = 0;
    outputDrawn = false;
  }
  if (text) {
    // The program's CR LF line ends read as line breaks.
    outputKept += text.replaceAll("\r\n", "\n");
    if (outputKept.length > kKeepOutput) {
      const cut = outputKept.length - kKeepOutput / 2;
      outputDropped += cut;
      outputKept = outputKept.slice(cut);
    }
    outputDrawn = false;
  }
  if (!outputDrawn) requestAnimationFrame(drawOutput);
}
function drawOutput() {
  if (outputDrawn) return;
  outputDrawn = true;
  const atEnd = output.scrollTop + output.clientHeight >= output.scrollHeight - 4;
  let from = Math.max(0, outputKept.length - kShowOutput);
  // Whole lines only.
  if (from > 0) from = outputKept.indexOf("\n", from) + 1 || from;
  const hidden = outputDropped + from;
  outputNote.textContent = hidden ? `${hidden.toLocaleString("en")} earlier characters not shown\n` : "";
  outputBody.data = outputKept.slice(from);
  if (atEnd) output.scrollTop = output.scrollHeight;
}
// What the program printed (all of it, unless it printed more than is kept).
output.programOutput = () => outputKept;

function logEntry(text, kind, place) {
  const li = document.createElement("li");
  li.className = kind;
  if (place && place.line > 0) {
    const b = document.createElement("button");
    b.className = "log-link";
    b.textContent = text;
    b.title = `Go to line ${place.line}`;
    b.addEventListener("click", () => editor.goTo(place.line, place.col));
    li.append(b);
  } else {
    li.textContent = text;
  }
  return li;
}

// The log: the diagnostics of the last compilation, and the run's error with
// its advice, as the model gives them.
let logKey = "";
function fillLog() {
  const error = view && view.status.state === "error" ? view.status : null;
  const key = JSON.stringify([compiled?.diagnostics ?? null, error?.text ?? null, view?.hint ?? ""]);
  if (key === logKey) return;
  logKey = key;
  const items = [];
  for (const d of compiled?.diagnostics ?? []) {
    items.push(logEntry(d.text, "error", { line: d.line, col: d.col }));
    if (d.hint) items.push(logEntry("Hint: " + d.hint, "hint"));
  }
  if (error) {
    items.push(logEntry(error.text, "error", { line: view.errorLine, col: 1 }));
    if (view.hint) items.push(logEntry("Hint: " + view.hint, "hint"));
  }
  $("log").replaceChildren(...items);
}

function fillList(list, lines) {
  list.replaceChildren(...lines.map((l) => {
    const li = document.createElement("li");
    li.textContent = l;
    return li;
  }));
}

function fillCompiled() {
  fillList($("bytecode"), (compiled?.listing ?? []).map(([text]) => text));
  fillList($("symbols"), compiled?.symbols ?? []);
  currentRow = -1;
  logKey = "";
  fillLog();
}

// Rows of buttons; choosing one selects its span in the editor.
function fillViewList(list, rows) {
  list.replaceChildren(...rows.map(({ text, span, cls, depth }) => {
    const li = document.createElement("li");
    const b = document.createElement("button");
    b.textContent = text;
    if (cls) b.className = cls;
    if (depth) b.style.paddingLeft = `${depth * 1.2}ch`;
    if (span && span[0] > 0) b.addEventListener("click", () => editor.selectSpan(span));
    li.append(b);
    return li;
  }));
}

let currentRow = -1;
function markListing(row) {
  const code = $("bytecode");
  if (row === currentRow) return;
  code.children[currentRow]?.classList.remove("current");
  code.children[currentRow]?.removeAttribute("aria-current");
  currentRow = -1;
  const li = code.children[row];
  if (!li) return;
  currentRow = row;
  li.classList.add("current");
  li.setAttribute("aria-current", "step");
  li.scrollIntoView({ block: "nearest" });
}

// The rows of the stacks the worker sends with each view.
function stackWindow() {
  const v = stackVar.wanted();
  const a = stackAddr.wanted();
  return { varFrom: follow ? -1 : v.from, varCount: v.count, addrFrom: follow ? -1 : a.from, addrCount: a.count };
}
let windowAsked = false;
let windowAgain = false;
function askWindow() {
  follow = false;
  if (windowAsked) {
    windowAgain = true;
    return;
  }
  windowAsked = true;
  send({ cmd: "window", window: stackWindow() });
}
const stackVar = createStackTable({ scroller: $("stackVarScroll"), table: $("stackVar"), count: $("stackVarCount"),
  onWindow: askWindow });
const stackAddr = createStackTable({ scroller: $("stackAddrScroll"), table: $("stackAddr"), count: $("stackAddrCount"),
  onWindow: askWindow });
$("stackVar").scrollToCell = (i) => stackVar.scrollToCell(i);
$("stackAddr").scrollToCell = (i) => stackAddr.scrollToCell(i);

function showStacks(v, followFrame) {
  const m = v.machine;
  stackVar.show({ count: m.varCount, frameFrom: m.frameVarFrom, frameTo: m.frameVarTo, baseCell: m.baseCell,
    from: v.var.from, cells: v.var.cells }, followFrame);
  stackAddr.show({ count: m.addrCount, frameFrom: m.frameAddrFrom, frameTo: m.frameAddrTo, baseCell: -1,
    from: v.addr.from, cells: v.addr.cells }, followFrame);
}

// --- the view -----------------------------------------------------------------------

// idle: no run stands; running: a command is on its way; paused: a watched run
// stands and can be stepped; box: a msgbox or inputbox waits for the user.
function phase() {
  if (box) return "box";
  if (inFlight !== null) return "running";
  return view?.watching ? "paused" : "idle";
}

function showView(v) {
  view = v;
  $("status").textContent = v.status.text;
  $("status").dataset.state = v.status.state;
  $("execTitle").textContent = v.title;
  $("registers").textContent = v.machine.shown ? v.machine.registers : "";
  $("bytecode").classList.toggle("stale", v.stale);
  if (!editTimer && modelVersion === textVersion && String(editor.breakpoints()) !== String(v.breakpoints))
    editor.setBreakpoints(v.breakpoints);
  const still = phase() !== "running";
  editor.showExecRow(still && !v.stale && v.machine.shown ? v.machine.line : 0);
  markListing(v.machine.shown ? v.machine.listingRow : -1);
  showStacks(v, follow);
  fillLog();
  const unit = v.stepBackUnit;
  $("stepBack").title = `Step back by the last step's unit: ${unit} (Shift+F11)`;
  $("stepBack").dataset.unit = unit;
  updateButtons();
}

function updateButtons() {
  const p = phase();
  document.body.dataset.phase = p;
  const busy = p === "running" || p === "box";
  $("run").disabled = busy;
  $("compile").disabled = busy;
  $("continue").disabled = p !== "paused";
  $("pause").disabled = p !== "running" && !animating;
  $("stop").disabled = !(view?.running || p === "running" || p === "box");
  for (const id of ["stepLine", "stepIstro", "stepOver", "stepOut", "runToCaret"]) $(id).disabled = busy;
  $("stepBack").disabled = busy || !view?.canStepBack;
  $("animate").disabled = busy || !!animating;
}

// --- the front end's views ---------------------------------------------------------

const viewTabs = new Set(["tab-tokens", "tab-tree", "tab-parser"]);
function frontEndTabShown() {
  return viewTabs.has(document.querySelector('[role="tab"][aria-selected="true"]')?.id);
}
function requestViews() {
  if (!viewsStale || !worker) return;
  viewsStale = false;
  worker.postMessage({ cmd: "views", source: editor.text() });
}
const spanText = ([l1, c1, l2, c2]) => `${l1}:${c1}-${l2}:${c2}`;
const quoted = (s) => JSON.stringify(s);

function showViews(v) {
  if (v.error) {
    fillViewList($("tokens"), [{ text: v.error }]);
    return;
  }
  fillViewList($("tokens"), v.tokens.map(([cls, sym, text, span]) => ({
    text: `${spanText(span)}  ${sym}` + (cls === "end" ? "" : `  ${quoted(text)}`) +
      (cls === "whitespace" ? "  white space" : cls === "comment" ? "  comment" : cls === "error" ? "  lexical error" : ""),
    span, cls: cls === "terminal" || cls === "end" ? "" : "quiet " + cls,
  })));
  finishedTree = v;
  if (!walkLive() || treeShown()) drawTree();
  drawSteps($("parser"), v.steps, { selectSpan: (span) => editor.selectSpan(span), openState });
  stepsVersion = walkLive() ? walkVersion : -1;
  if (walkLive()) markStep($("parser"), moment.current);
}

// The Parse Tree pane: the tree that grows during a parse walk, else the
// finished tree of the text.
let finishedTree = null;
function drawTree() {
  if (walkLive()) {
    // The opened grammar's input is not the editor's text: its spans select nothing there.
    drawForest($("tree"), moment.forest, moment.dialect ? (span) => editor.selectSpan(span) : () => {});
    const trees = moment.forest.filter((r) => r[0] === 0).length;
    $("treeNote").textContent = moment.done === 0
      ? "The parse walk has taken no step yet: nothing is reduced."
      : `Reduced so far, after step ${moment.done} of ${moment.total}: the stack holds ` +
        `${trees} ${trees === 1 ? "tree" : "trees"}.`;
    return;
  }
  $("treeNote").textContent = "The finished tree; a parse walk (Parse toolbar) grows it step by step.";
  const v = finishedTree;
  if (!v || v.error) return;
  fillViewList($("tree"), v.accepted
    ? v.tree.map(([depth, label, span, addr]) => ({
      text: `${label}  ${spanText(span)}` + (addr ? `  @${addr}` : ""), span, depth }))
    : [{ text: "No tree: the parse stopped at a syntax error (see Parser)." }]);
}

// --- the parse walk and the grammar explorer -----------------------------------------
//
// The worker holds the walk (web/wasm/ParseWalk.h); each command answers the
// moment: the step, the state, the table cell, the growing tree and the
// automaton's DOT around the state, which Graphviz (layout.js) lays out.

let moment = null;       // the walk's last moment
let walkVersion = -1;    // the text version the walk walks
let stepsVersion = -1;   // the text version the Parser pane's steps are of, while a walk is live
let stateFollows = true; // the State tab shows the walk's state
let grammar = null;
let tableDrawn = false;
// A grammar opened in the page (not the dialect's) is explored and walks its own
// input; the version names the grammar and the text the walk is of.
let openedGrammar = false;
let grammarSeq = 0;
let grammarInputVersion = 0;
let errorsShown = false;
let pendingCell = null;
const walkTextVersion = () => openedGrammar ? `g${grammarSeq}:${grammarInputVersion}` : `d${grammarSeq}:${textVersion}`;
const walkText = () => openedGrammar ? $("grammarInput").value : editor.text();
const walkLive = () => !!moment?.open && walkVersion === walkTextVersion();

function walkMessage(extra = {}) {
  return { cmd: "walk", fold: $("foldChains").checked, whole: $("wholeAutomaton").checked,
    radius: Number($("radiusAutomaton").value), ...extra };
}
function parseCommand(what) {
  if ($("box").open) return;
  const msg = walkMessage({ what });
  if (walkVersion !== walkTextVersion()) {
    msg.text = walkText();
    walkVersion = walkTextVersion();
  }
  stateFollows = true;
  worker.postMessage(msg);
}
// The text changed under the walk: the panes show the text again, not the walk.
function walkStale() {
  editor.showLookahead(null);
  $("parseStatus").textContent = "The text changed: the next parse command walks it from the start.";
  $("parseBack").disabled = true;
  drawTree();
  if (stateFollows && document.querySelector("#tab-state[aria-selected=true]")) showWalkState();
}
function askMoment() {
  worker.postMessage(walkMessage());
}

function showMoment(m, views) {
  moment = m;
  document.body.dataset.walkDone = String(m.done);
  if (views) showGrammarViews(views);
  const live = walkLive();
  const status = !m.open || !live ? ""
    : (m.dialect ? "" : `${m.grammar}: `) + (m.done === 0 ? `Before the first of ${m.total} steps, in state ${m.place.state}`
      : `Step ${m.done} of ${m.total}: ${m.step}` + (m.resolved ? ` (${m.resolved})` : ""));
  if (live || !m.open) $("parseStatus").textContent = status;
  $("parseBack").disabled = !live || !m.canStepBack;
  $("parseBack").dataset.unit = m.stepBackUnit;
  $("parseBack").firstChild.textContent = `Back: ${m.stepBackUnit} `;
  $("parseBack").title = `Parse: step back by the last command's unit: ${m.stepBackUnit} (Alt+Shift+F11)`;
  editor.showLookahead(live && m.dialect ? m.lookaheadSpan : null);
  if (stateFollows) showWalkState();
  if (tableDrawn) markTable($("lalrTable"), live ? m.place.state : -1, live ? m.place.column : -1, tableScroller());
  if (!m.dialect) {
    markStep($("grammarSteps"), live ? m.current : -1);
    // The look-ahead among the input's tokens, as the editor marks it for a program.
    const tokens = $("grammarTokens");
    tokens.querySelector("li.lookahead")?.removeAttribute("aria-current");
    tokens.querySelector("li.lookahead")?.classList.remove("lookahead");
    const la = live && m.lookaheadSpan ? tokens.querySelector(`li[data-span="${String(m.lookaheadSpan)}"]`) : null;
    la?.classList.add("lookahead");
    la?.setAttribute("aria-current", "true");
  }
  else if (stepsVersion === walkVersion && live) markStep($("parser"), m.current);
  else if (live && frontEndTabShown()) {
    viewsStale = true;
    requestViews();
  }
  // A hidden tree is drawn when its tab opens (a long program's forest is big).
  if (treeShown()) drawTree();
  if (automatonShown()) layout(m.dot, live ? m.place.state : -1);
}

function tableScroller() {
  return document.querySelector("#tab-table[aria-selected=true]") ? $("tableScroll") : null;
}

function showWalkState() {
  if (walkLive() && moment.view) {
    drawState($("stateView"), moment.view, { openState, walkState: moment.place.state });
    $("stateNumber").value = String(moment.view.state);
  } else {
    worker.postMessage({ cmd: "state", state: Number($("stateNumber").value) || 0 });
  }
}

// Opens a state in the State tab (with the walk's look-ahead when the walk stands in it).
function openState(n) {
  stateFollows = walkLive() && moment.place.state === n;
  const lookahead = stateFollows ? moment.place.lookaheadSymbol : -1;
  $("stateNumber").value = String(n);
  if (stateFollows) showWalkState();
  else worker.postMessage({ cmd: "state", state: n, lookahead });
  const tab = $("tab-state");
  selectTab(tab);
  tab.focus();
}

// Graphviz runs in a worker of its own; only the answer to the last request is drawn.
let layoutWorker = null;
let layoutSeq = 0;
let laidOut = null;
function layout(dot, current) {
  if (!dot || laidOut === dot + current) return;
  laidOut = dot + current;
  if (!layoutWorker) {
    layoutWorker = new Worker("layout.js");
    layoutWorker.onmessage = (e) => {
      if (e.data.seq !== layoutSeq) return;
      const box = $("automaton");
      if (e.data.error) {
        box.textContent = "The layout failed: " + e.data.error;
        return;
      }
      drawAutomaton(box, e.data.svg, box.dataset.want === "" ? -1 : Number(box.dataset.want), openState);
      zoomAutomaton(box, $("zoomAutomaton").value);
      $("automatonNote").textContent = moment?.whole ? "Every state of the automaton."
        : `State ${Math.max(moment?.place.state ?? 0, 0)} and the states within ${moment?.radius} ` +
          `${moment?.radius === 1 ? "edge" : "edges"} of it; dashed states have edges to states not drawn.`;
      box.querySelector("g.node.current")?.scrollIntoView({ block: "center", inline: "center" });
    };
  }
  $("automaton").dataset.want = String(current);
  $("automatonNote").textContent = "Laying out…";
  layoutWorker.postMessage({ dot, big: !!moment?.whole || moment?.radius > 1, seq: ++layoutSeq });
}
const automatonShown = () => !!document.querySelector("#tab-automaton[aria-selected=true]");
const treeShown = () => !!document.querySelector("#tab-tree[aria-selected=true]");

function grammarTabShown(tab) {
  if (tab.id === "tab-tree" && walkLive()) drawTree();
  if (tab.id === "tab-state") {
    if (!moment) askMoment();
    else if (stateFollows) showWalkState();
  }
  if (tab.id === "tab-table") {
    if (!tableDrawn) worker.postMessage({ cmd: "table" });
    else markTable($("lalrTable"), walkLive() ? moment.place.state : -1, walkLive() ? moment.place.column : -1,
      $("tableScroll"));
  }
  if ((tab.id === "tab-sets" || tab.id === "tab-grammar") && !grammar) worker.postMessage({ cmd: "grammar" });
  if (tab.id === "tab-errors" && !errorsShown) {
    errorsShown = true;
    $("errorsNote").textContent = "Searching for the states where a syntax error can happen…";
    worker.postMessage({ cmd: "errors" });
  }
  if (tab.id === "tab-automaton") {
    if (moment) layout(moment.dot, walkLive() ? moment.place.state : -1);
    else askMoment();
  }
}

// --- the Grammar tab: any grammar, built in the module ------------------------------

function drawGrammar(g) {
  $("grammarSummary").textContent = g.summary;
  $("grammarSummary").dataset.grammar = g.name;
  const items = (list, rows, make) => list.replaceChildren(...rows.map((r) => {
    const li = document.createElement("li");
    make(li, r);
    return li;
  }));
  items($("grammarMessages"), g.messageLines.length ? g.messageLines : [["note", "none"]], (li, [kind, text]) => {
    li.className = kind;
    li.textContent = text;
  });
  drawConflicts($("grammarConflicts"), g.conflicts, { openState, openCell, choices: g.choices,
    choose: g.canParse ? (conflict, action) => worker.postMessage({ cmd: "choose", conflict, action }) : null });
  items($("grammarRules"), g.rules, (li, text) => { li.textContent = text; });
  items($("grammarTerminals"), g.terminals, (li, [name, kind]) => { li.textContent = `${name}  ${kind}`; });
  $("grammarInput").disabled = !g.canParse;
  $("grammarInputNote").textContent = g.dialect
    ? "The dialect's grammar walks the program in the editor; build or open a grammar to try an input here."
    : g.canParse ? `The Parse toolbar walks this input with ${g.name}, step by step.`
      : `${g.name} has no whole table, so no input can be parsed with it.`;
  if (g.dialect) {
    $("grammarTokens").replaceChildren();
    $("grammarSteps").replaceChildren();
  }
}

// Another grammar in the module: every explorer view is drawn again for it.
function grammarChanged(g) {
  openedGrammar = !g.dialect;
  grammarSeq++;
  tableDrawn = false;
  $("lalrTable").replaceChildren();
  errorsShown = false;
  $("errorList").replaceChildren();
  laidOut = null;
  moment = null;
  $("stateNumber").value = "0";
  stateFollows = true;
  walkStale();
  $("parseStatus").textContent = g.dialect ? "The dialect's grammar: the Parse toolbar walks the program."
    : `${g.name}: the Parse toolbar walks the input of the Grammar tab.`;
  const shown = document.querySelector('[role="tab"][aria-selected="true"]');
  if (shown && shown.id !== "tab-grammar") grammarTabShown(shown);
}

// The tokens and steps of the opened grammar's input, as the module gives them.
function showGrammarViews(v) {
  const list = $("grammarTokens");
  list.replaceChildren(...v.tokens.map(([cls, sym, text, span]) => {
    const li = document.createElement("li");
    li.className = cls === "terminal" || cls === "end" ? "" : "quiet " + cls;
    li.dataset.span = String(span);
    li.textContent = `${spanText(span)}  ${sym}` + (cls === "end" ? "" : `  ${quoted(text)}`) +
      (cls === "whitespace" ? "  white space" : cls === "comment" ? "  comment" : cls === "error" ? "  lexical error" : "");
    return li;
  }));
  drawSteps($("grammarSteps"), v.steps, { selectSpan: () => {}, openState });
}

function buildGrammar(name) {
  worker.postMessage({ cmd: "useGrammar", source: $("grammarSource").value, name });
}
let grammarName = "grammar";
$("grammarBuild").addEventListener("click", () => buildGrammar(grammarName));
// A text typed or pasted into the editor is the learner's grammar, whatever it
// held before (the dialect's source, or a file's).
$("grammarSource").addEventListener("input", () => { grammarName = "grammar"; });
$("grammarDialect").addEventListener("click", () => worker.postMessage({ cmd: "useDialect" }));
$("grammarFile").addEventListener("change", async () => {
  const file = $("grammarFile").files[0];
  if (!file) return;
  $("grammarSource").value = await file.text();
  grammarName = file.name;
  buildGrammar(grammarName);
});
$("grammarInput").addEventListener("input", () => {
  const walked = walkLive();
  grammarInputVersion++;
  if (walked) walkStale();
});

// A conflicting cell shown in the Table.
function openCell(state, column) {
  const tab = $("tab-table");
  selectTab(tab);
  if (tableDrawn) focusCell($("lalrTable"), state, column, $("tableScroll"));
  else pendingCell = { state, column };
}

// The Legend: the core's own tables of instructions, operators, built-ins and types.
function showLegend(w) {
  const table = (title, head, rows) => {
    const h = document.createElement("h3");
    h.textContent = title;
    const t = document.createElement("table");
    const tr = t.createTHead().insertRow();
    for (const c of head) {
      const th = document.createElement("th");
      th.scope = "col";
      th.textContent = c;
      tr.append(th);
    }
    const body = t.createTBody();
    for (const row of rows) {
      const r = body.insertRow();
      for (const c of row) {
        const td = r.insertCell();
        if (c && typeof c === "object") {
          // A cell with a second line in a smaller note (its words also the tooltip).
          td.append(c.text);
          if (c.note) {
            td.title = c.note;
            const n = document.createElement("span");
            n.className = "note legend-note";
            n.textContent = c.note;
            td.append(document.createElement("br"), n);
          }
        } else td.textContent = c;
      }
    }
    return [h, t];
  };
  $("legend").replaceChildren(
    ...table("Instructions", ["Code", "Mnemonic", "Cells", "Operands", "What it does"],
      w.instructions.map(([code, name, cells, ops, meaning, varStack, addrStack]) => [code, name, cells,
        ops.join(", "), { text: meaning ?? "",
        note: `variable stack: ${varStack === "-" ? "unchanged" : varStack}; ` +
          `address stack: ${addrStack === "-" ? "unchanged" : addrStack}` }])),
    ...table("Operators", ["Instruction", "Operand", "Operator"], [
      ...w.binaryOperators.map(([code, name]) => ["IBINOP", code, name]),
      ...w.unaryOperators.map(([code, name]) => ["IUNOP", code, name])]),
    ...table("Built-ins", ["IPCALL id", "Built-in"], w.builtins),
    ...table("Type codes", ["Type code", "Type"], w.types),
    ...table("Frames", ["Frame", "Holds"], [[w.frames.main, "the main program's cells"],
      [w.frames.newFrame, "a call whose arguments are still being worked out"]]),
  );
}

// --- the worker ------------------------------------------------------------------

let restored = null;
const handlers = {
  examples({ list, start, vocabulary }) {
    if (document.body.dataset.ready === "true") return;
    const sel = $("examples");
    for (const name of list) {
      const o = document.createElement("option");
      o.value = name;
      o.textContent = name;
      sel.append(o);
    }
    showLegend(vocabulary);
    for (const [, name] of vocabulary.builtins) builtins.add(name);
    if (restored) openProgram(restored.name, restored.text);
    else openProgram("start.txt", start);
    document.body.dataset.ready = "true";
  },
  example({ name, text }) {
    openProgram(name, text);
  },
  views({ views }) {
    showViews(views);
  },
  moment({ moment: m, views }) {
    showMoment(m, views);
  },
  errors({ errors: e }) {
    $("errorsNote").textContent = `${e.note} Each with a shortest input that reaches it and the tokens it expects; ` +
      "a state number opens the state.";
    drawErrors($("errorList"), e.entries, openState);
  },
  state({ view: v }) {
    // An answer that comes after the walk moved on is not drawn over the walk's state.
    if (stateFollows && walkLive()) return;
    drawState($("stateView"), v, { openState, walkState: walkLive() ? moment.place.state : -1 });
  },
  grammar({ grammar: g, changed, chosen, source, replace }) {
    grammar = g;
    // The dialect's source in the Grammar editor, to read or to change and build.
    if (source !== undefined && (replace || !$("grammarSource").value)) {
      $("grammarSource").value = source;
      grammarName = "nbx.grm";
    }
    if (changed) grammarChanged(g);
    // Another action chosen in a conflicting cell: the walk starts again with it.
    if (chosen) {
      grammarSeq++;
      moment = null;
      walkStale();
      $("parseStatus").textContent = `${g.name}: the next parse command walks the input with the action chosen.`;
    }
    drawSets($("sets"), g.sets);
    drawGrammar(g);
  },
  table({ table: t }) {
    if (tableDrawn) return;
    tableDrawn = true;
    drawTable($("lalrTable"), t, openState);
    $("tableNote").textContent = `${t.rows.length} states; ${t.terminalColumns} ACTION columns (terminals), ` +
      `${t.columns.length - t.terminalColumns} GOTO columns (nonterminals); ${t.conflictNote}` +
      " sN: shift to state N, rN: reduce by rule N, acc: accept; a GOTO cell is the state entered.";
    markTable($("lalrTable"), walkLive() ? moment.place.state : -1, walkLive() ? moment.place.column : -1,
      tableScroller());
    if (pendingCell) focusCell($("lalrTable"), pendingCell.state, pendingCell.column, $("tableScroll"));
    pendingCell = null;
  },
  span({ span, seqs }) {
    answered(seqs);
    if (span) editor.selectSpan(span);
  },
  cells({ view: v, seqs }) {
    answered(seqs);
    windowAsked = false;
    if (view) showStacks(v, false);
    if (windowAgain) {
      windowAgain = false;
      askWindow();
    }
  },
  output({ output: o }) {
    appendOutput(o);
  },
  report({ report: r, seqs }) {
    answered(seqs);
    if (!r) {
      updateButtons();
      return;
    }
    if (r.compiled) {
      compiled = r.compiled;
      fillCompiled();
    }
    appendOutput(r.output);
    if (r.halt === "box") {
      box = r.box;
      openBox(box.kind, box.text);
    }
    showView(r.view);
    if (r.animates === false) stopAnimation();
  },
  fault({ text, seqs }) {
    answered(seqs);
    stopAnimation();
    $("log").append(logEntry("Internal error: " + text, "error"));
    logKey = "";
    updateButtons();
  },
};

function startWorker() {
  worker = new Worker("worker.js");
  worker.onmessage = (e) => handlers[e.data.type](e.data);
}

// --- commands ------------------------------------------------------------------------

// A command of the model, run by the worker in slices until it is over.
function command(what, arg = 0) {
  if (phase() === "running" || phase() === "box") return;
  follow = true;
  inFlight = send({ cmd: "command", what, arg, window: stackWindow() });
  updateButtons();
}

function stopAnimation() {
  if (!animating) return;
  clearInterval(animating);
  animating = null;
  updateButtons();
}

// From about a step a second at the slowest to a few milliseconds at the fastest.
const animationInterval = () => Math.round(1000 * 0.55 ** (Number($("speed").value) - 1));

const commands = {
  new: () => openProgram("", ""),
  open: () => $("openFile").click(),
  run: () => command("run"),
  compile() {
    if (phase() === "running" || phase() === "box") return;
    follow = true;
    send({ cmd: "compile" });
  },
  continue() {
    if (phase() === "paused") command("continue");
  },
  pause() {
    if (animating) stopAnimation();
    else if (phase() === "running") send({ cmd: "pause" });
  },
  stop() {
    stopAnimation();
    if (!(view?.running || phase() === "running" || phase() === "box")) return;
    if ($("box").open) closeBox();
    // A worker that does not answer is replaced, with the program and its
    // breakpoints: the page never waits on a program.
    clearTimeout(stopTimer);
    stopSeq = send({ cmd: "stop" });
    stopTimer = setTimeout(restartWorker, 1500);
  },
  stepLine: () => command("line"),
  stepIstro: () => command("instruction"),
  stepOver: () => command("over"),
  stepOut: () => command("out"),
  stepBack: () => command("back"),
  runToCaret: () => command("toLine", editor.caretRow()),
  parseStep: () => parseCommand("step"),
  parseReduction: () => parseCommand("reduction"),
  parseStatement: () => parseCommand("statement"),
  parseContinue: () => parseCommand("continue"),
  parseBack: () => { if (walkLive()) parseCommand("back"); },
  parseRestart: () => parseCommand("restart"),
  // One step of the animation per tick; the model's answer says when it is over.
  animate() {
    if (animating || phase() === "running" || phase() === "box") return;
    animating = setInterval(animationTick, animationInterval());
    animationTick();
    updateButtons();
  },
  breakpoint() {
    editor.toggleBreakpointAtCursor();
  },
  clearBreakpoints() {
    send({ cmd: "clear" });
  },
  async share() {
    const frag = await encodeProgram(editor.text());
    history.replaceState(null, "", "#" + frag);
    $("shareLink").value = location.href;
    $("shareDialog").showModal();
    $("shareLink").select();
  },
};

function animationTick() {
  if (phase() === "idle" || phase() === "paused") command("animate");
}

function restartWorker() {
  worker.terminate();
  pending.clear();
  inFlight = null;
  stopSeq = null;
  box = null;
  startWorker();
  send({ cmd: "open", name: programName, text: editor.text(), breakpoints: view?.breakpoints ?? [] });
}

for (const id of Object.keys(commands)) $(id).addEventListener("click", () => commands[id]());

$("openFile").addEventListener("change", async (e) => {
  const file = e.target.files?.[0];
  if (!file) return;
  openProgram(file.name, await file.text());
  e.target.value = "";
});

$("speed").addEventListener("input", () => {
  if (!animating) return;
  clearInterval(animating);
  animating = setInterval(animationTick, animationInterval());
});

// The desktop workbench's keys, its Parse menu's too.
const keys = { F5: "run", "Shift+F5": "stop", F6: "continue", F7: "pause", F8: "animate", F9: "breakpoint",
  F10: "stepLine", F11: "stepIstro", "Shift+F11": "stepBack", "Shift+F10": "stepOver", "Ctrl+Shift+F10": "stepOut",
  "Ctrl+o": "open", "Ctrl+F11": "parseStep", "Ctrl+Shift+F11": "parseReduction", "Ctrl+F10": "parseStatement",
  "Ctrl+F6": "parseContinue", "Alt+Shift+F11": "parseBack", "Ctrl+Shift+F5": "parseRestart" };
window.addEventListener("keydown", (e) => {
  const name = (e.ctrlKey ? "Ctrl+" : "") + (e.altKey ? "Alt+" : "") + (e.shiftKey ? "Shift+" : "") + e.key;
  if (!keys[name] || $("box").open) return;
  // Also keeps Shift+F10 from opening the browser's context menu.
  e.preventDefault();
  commands[keys[name]]();
}, true);

$("examples").addEventListener("change", (e) => {
  if (e.target.value) worker.postMessage({ cmd: "example", name: e.target.value });
  e.target.value = "";
});

$("copyLink").addEventListener("click", async () => {
  try {
    await navigator.clipboard.writeText($("shareLink").value);
    $("shareLink").select();
  } catch {
    $("shareLink").select();
  }
});

// --- msgbox and inputbox -----------------------------------------------------------

function openBox(kind, text) {
  const b = $("box");
  $("boxText").textContent = text;
  $("boxInputRow").hidden = kind !== "inputbox";
  $("boxCancel").hidden = kind !== "inputbox";
  $("boxInput").value = "";
  b.dataset.kind = kind;
  b.showModal();
  (kind === "inputbox" ? $("boxInput") : $("boxOk")).focus();
}

// A box closed by Stop answers nothing.
function closeBox() {
  box = null;
  $("box").close();
}

$("box").addEventListener("close", () => {
  if (!box) return;
  box = null;
  const cancel = $("box").returnValue !== "ok";
  inFlight = send({ cmd: "answer", cancel, text: $("boxInput").value });
  updateButtons();
});

// --- tabs ----------------------------------------------------------------------------

const tabs = [...document.querySelectorAll('[role="tab"]')];
function selectTab(tab) {
  for (const t of tabs) {
    const on = t === tab;
    t.setAttribute("aria-selected", String(on));
    t.tabIndex = on ? 0 : -1;
    $(t.getAttribute("aria-controls")).hidden = !on;
  }
  if (viewTabs.has(tab.id)) requestViews();
  document.body.dataset.explorer = String(["tab-grammar", "tab-state", "tab-table", "tab-sets", "tab-automaton",
    "tab-errors"].includes(tab.id));
  grammarTabShown(tab);
}
tabs.forEach((t, i) => {
  t.addEventListener("click", () => selectTab(t));
  t.addEventListener("keydown", (e) => {
    const d = e.key === "ArrowRight" ? 1 : e.key === "ArrowLeft" ? -1 : 0;
    if (!d) return;
    const next = tabs[(i + d + tabs.length) % tabs.length];
    selectTab(next);
    next.focus();
  });
});

$("foldChains").addEventListener("change", askMoment);
$("wholeAutomaton").addEventListener("change", askMoment);
$("radiusAutomaton").addEventListener("change", askMoment);
$("zoomAutomaton").addEventListener("change", () => zoomAutomaton($("automaton"), $("zoomAutomaton").value));
$("stateGo").addEventListener("click", () => openState(Math.max(0, Math.trunc(Number($("stateNumber").value) || 0))));
$("stateNumber").addEventListener("keydown", (e) => {
  if (e.key === "Enter") $("stateGo").click();
});
$("stateFollow").addEventListener("click", () => {
  stateFollows = true;
  showWalkState();
});

// Choosing an instruction selects the statement it belongs to, while the text is
// the one compiled (the model answers no span after an edit).
$("bytecode").addEventListener("click", (e) => {
  const li = e.target.closest("li");
  if (li) send({ cmd: "span", row: [...li.parentNode.children].indexOf(li) });
});

// --- opening -------------------------------------------------------------------------

// A share link in the fragment comes first, then the program kept in storage.
async function loadProgram() {
  const text = await decodeProgram(location.hash);
  if (text !== null) {
    restored = { name: "", text };
    return;
  }
  try {
    const kept = localStorage.getItem(kStoreKey);
    if (kept !== null) restored = { name: localStorage.getItem(kStoreName) ?? "", text: kept };
  } catch {
    // no storage: start.txt opens
  }
}
window.addEventListener("hashchange", async () => {
  const text = await decodeProgram(location.hash);
  if (text !== null) openProgram("", text);
});

markPending();
updateButtons();
startWorker();
loadProgram().then(() => worker.postMessage({ cmd: "examples" }));

if ("serviceWorker" in navigator && location.protocol.startsWith("http"))
  navigator.serviceWorker.register("sw.js").catch(() => {});
