// The page: the editor, the panes and the commands of the workbench, talking to the
// machine in a worker (worker.js) by messages. Stepping, decoding, naming cells and
// the front end's views all come from the core's inspection layer through it.
import { createEditor } from "./editor.js";
import { decodeProgram, encodeProgram } from "./share.js";

const $ = (id) => document.getElementById(id);

// idle: nothing runs; running: slices go on; paused: a watched run stands and can
// be stepped; box: a msgbox or inputbox waits for the user.
let phase = "idle";
let watched = false;  // the run is a watched one (a debug session)
let worker = null;
let stopTimer = null;
let pausing = false;   // a plain run paused is being made again under watch
let animating = null;  // the animation's timer

// The program is kept in the browser's storage a moment after each change, so a
// reload or a closed tab loses nothing.
const kStoreKey = "nimbracomp3.program";
let saveTimer = null;
function keepProgram() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    try {
      localStorage.setItem(kStoreKey, editor.text());
    } catch {
      // storage full or forbidden: the page works on without it
    }
  }, 400);
}

let viewsStale = true;
const editor = createEditor($("editor"), () => {
  if (phase !== "idle") send({ cmd: "breakpoints", breakpoints: editor.breakpoints() });
}, () => {
  keepProgram();
  viewsStale = true;
  if (frontEndTabShown()) requestViews();
});
// The whole text, for scripts that drive the page (the editor shows only what is in view).
$("editor").programText = () => editor.text();
$("editor").selectedText = () => {
  const { from, to } = editor.view.state.selection.main;
  return editor.view.state.sliceDoc(from, to);
};

function setPhase(p, status) {
  phase = p;
  document.body.dataset.phase = p;
  const busy = p === "running" || p === "box";
  const stands = p === "paused";
  $("run").disabled = busy;
  $("continue").disabled = !stands;
  $("pause").disabled = p !== "running" && !animating;
  $("stop").disabled = p === "idle";
  for (const id of ["stepLine", "stepIstro", "stepOver", "stepOut", "runToCaret"]) $(id).disabled = busy;
  $("stepBack").disabled = !stands;
  $("animate").disabled = busy || !!animating;
  if (status !== undefined) $("status").textContent = status;
}

function send(msg) {
  worker.postMessage(msg);
}

// --- panes ---------------------------------------------------------------------

const output = $("output");
function appendOutput(text, replace) {
  if (replace) output.replaceChildren();
  if (!text) return;
  output.append(text.replace(/\r\n/g, "\n"));
  output.scrollTop = output.scrollHeight;
}

// A log line that names a place ("Line: 3 Col: 10", "Line:3, Column:10", "Line 3.")
// takes the caret there when chosen.
function placeOf(text) {
  const m = /Line:?\s*(\d+)(?:\D+?(?:Col|Column):?\s*(\d+))?/.exec(text);
  return m ? { row: Number(m[1]), col: m[2] ? Number(m[2]) : 1 } : null;
}

function addLog(text, kind) {
  const li = document.createElement("li");
  const place = placeOf(text);
  if (place && kind === "error") {
    const b = document.createElement("button");
    b.className = "log-link";
    b.textContent = text;
    b.title = `Go to line ${place.row}`;
    b.addEventListener("click", () => editor.goTo(place.row, place.col));
    li.append(b);
  } else {
    li.textContent = text;
  }
  li.className = kind || "";
  $("log").append(li);
}

function addHint(hint) {
  if (hint) addLog("Hint: " + hint, "hint");
}

function fillList(list, lines) {
  list.replaceChildren(...lines.map((l) => {
    const li = document.createElement("li");
    li.textContent = l;
    return li;
  }));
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

// Cells, the top of the stack first: [index, name, type, value, frame].
function fillStack(table, cells) {
  const body = table.tBodies[0];
  body.replaceChildren(...[...cells].reverse().map((cell) => {
    const tr = document.createElement("tr");
    for (const v of cell) {
      const td = document.createElement("td");
      td.textContent = v;
      tr.append(td);
    }
    return tr;
  }));
}

let listingLines = [];
let currentLine = -1;
function markListing(line) {
  const code = $("bytecode");
  code.children[currentLine]?.classList.remove("current");
  code.children[currentLine]?.removeAttribute("aria-current");
  currentLine = -1;
  const li = code.children[line];
  if (!li) return;
  currentLine = line;
  li.classList.add("current");
  li.setAttribute("aria-current", "step");
  li.scrollIntoView({ block: "nearest" });
}

// The machine as it stands (null: nothing to show); exec marks the line it stands on.
function showState(state, exec) {
  if (!state || state.pc === undefined) {
    editor.showExecRow(0);
    markListing(-1);
    $("registers").textContent = "";
    return;
  }
  editor.showExecRow(exec ? state.line : 0);
  markListing(exec ? state.listing : -1);
  fillStack($("stackAddr"), state.stackAddr);
  fillStack($("stackVar"), state.stackVar);
  $("registers").textContent = `PC ${state.pc}  BP ${state.bp}  Line ${state.line}  Steps ${state.steps}`;
}

// --- the front end's views ---------------------------------------------------------

const viewTabs = new Set(["tab-tokens", "tab-tree", "tab-parser"]);
function frontEndTabShown() {
  return viewTabs.has(document.querySelector('[role="tab"][aria-selected="true"]')?.id);
}
function requestViews() {
  if (!viewsStale || !worker) return;
  viewsStale = false;
  send({ cmd: "views", source: editor.text() });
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
  fillViewList($("tree"), v.accepted
    ? v.tree.map(([depth, label, span, addr]) => ({
      text: `${label}  ${spanText(span)}` + (addr ? `  @${addr}` : ""), span, depth }))
    : [{ text: "No tree: the parse stopped at a syntax error (see Parser)." }]);
  fillViewList($("parser"), v.steps.map(([text, span], i) => ({ text: `${i + 1}  ${text}`, span })));
}

// --- the worker ------------------------------------------------------------------

let restored = false;
const handlers = {
  examples({ list, start }) {
    const sel = $("examples");
    for (const name of list) {
      const o = document.createElement("option");
      o.value = name;
      o.textContent = name.replace(/\.vb$/, "");
      sel.append(o);
    }
    if (!restored) editor.setText(start);
    $("status").textContent = "Ready";
    document.body.dataset.ready = "true";
    if (frontEndTabShown()) requestViews();
  },
  example({ text }) {
    editor.setText(text);
    $("status").textContent = "Example loaded";
  },
  views({ views }) {
    showViews(views);
  },
  compiled({ result }) {
    $("log").replaceChildren();
    for (const l of result.log) addLog(l, "error");
    addHint(result.hint);
    if (result.ok) addLog("Compilation was ok!", "ok");
    fillList($("symbols"), result.symbols);
    fillList($("bytecode"), result.listing);
    listingLines = result.lines;
    currentLine = -1;
    if (!result.ok) {
      showState(null);
      fillStack($("stackAddr"), []);
      fillStack($("stackVar"), []);
      setPhase("idle", "Compile error");
    }
  },
  started({ state }) {
    showState(state, watched);
  },
  output({ text, replace }) {
    appendOutput(text, replace);
  },
  halted({ report, state }) {
    clearTimeout(stopTimer);
    pausing = false;
    appendOutput(report.output, report.replace);
    const h = report.halt;
    if (h === "paused" && !watched) {
      // A plain run goes on under watch from where it was paused; after a box it
      // cannot be made again to the same instruction and ends.
      watched = report.watched;
      addLog(`Paused at line ${report.line}` + (watched ? "" : ": the run ended (it cannot be watched after a box)"), "");
    }
    if (h === "end" || h === "error" || h === "stopped" || (h === "paused" && !watched)) {
      stopAnimation();
      showState(state, h === "error" || h === "paused");
      if (h === "error") {
        addLog("Runtime Error: " + report.error, "error");
        addHint(report.hint);
      }
      if (h === "stopped") addLog(`Stopped at line ${report.line}`, "");
      const words = { end: "Program ended", error: "Run-time error", stopped: `Stopped at line ${report.line}`,
        paused: `Paused at line ${report.line}` };
      setPhase("idle", words[h]);
      return;
    }
    const words = { breakpoint: "Breakpoint", paused: "Paused", start: "Ready to step", arrived: "Arrived" };
    setPhase("paused", `${words[h] || "Stepped"}` + (report.line > 0 ? ` at line ${report.line}` : ""));
    showState(state, true);
    if (animating && h === "breakpoint") stopAnimation();
  },
  box({ report }) {
    appendOutput(report.output, report.replace);
    setPhase("box", report.halt === "inputbox" ? "Waiting for input" : "Message");
    openBox(report.halt, report.text);
  },
  fault({ text }) {
    stopAnimation();
    addLog("Internal error: " + text, "error");
    setPhase("idle", "Internal error");
  },
};

function startWorker() {
  worker = new Worker("worker.js");
  worker.onmessage = (e) => handlers[e.data.type](e.data);
}

// --- commands ------------------------------------------------------------------------

// A new run: watched (a debug session) when asked or when breakpoints are set,
// else plainly with the machine's fast loop. cmd: what to run at once (none:
// stand before the first instruction).
function start(watch, cmd, arg) {
  output.replaceChildren();
  watched = watch;
  setPhase("running", "Compiling…");
  send({ cmd: "start", source: editor.text(), breakpoints: editor.breakpoints(), watch, what: cmd, arg });
}

function step(cmd, arg) {
  if (phase === "idle") start(true, cmd === "instruction" || cmd === "line" ? null : cmd, arg);
  else if (phase === "paused") {
    setPhase("running", "Running…");
    send({ cmd: "command", what: cmd, arg });
  }
}

function stopAnimation() {
  if (!animating) return;
  clearInterval(animating);
  animating = null;
  setPhase(phase);
}

// From about a step a second at the slowest to a few milliseconds at the fastest.
const animationInterval = () => Math.round(1000 * 0.55 ** (Number($("speed").value) - 1));

const commands = {
  run() {
    if (phase === "paused") step("continue");
    else if (phase === "idle") {
      const watch = editor.breakpoints().length > 0;
      start(watch, "continue");
    }
  },
  continue() {
    if (phase === "paused") step("continue");
  },
  pause() {
    if (animating) stopAnimation();
    else if (phase === "running") {
      if (!watched) {
        pausing = true;
        $("status").textContent = "Pausing…";
      }
      send({ cmd: "pause" });
    }
  },
  stop() {
    stopAnimation();
    if (phase === "idle") return;
    setPhase("running", "Stopping…");  // a box closed now answers nothing
    if ($("box").open) $("box").close();
    send({ cmd: "stop" });
    // A worker that does not answer is replaced: the page never waits on a program,
    // nor on the replay of a long run being paused.
    stopTimer = setTimeout(() => {
      pausing = false;
      worker.terminate();
      startWorker();
      addLog("Stopped", "");
      showState(null);
      setPhase("idle", "Stopped");
    }, pausing ? 0 : 1500);
  },
  stepLine: () => step("line"),
  stepIstro: () => step("instruction"),
  stepOver: () => step("over"),
  stepOut: () => step("out"),
  stepBack: () => phase === "paused" && step("back", 1),
  runToCaret: () => step("toLine", editor.caretRow()),
  animate() {
    if (animating || (phase !== "idle" && phase !== "paused")) return;
    if (phase === "idle") start(true, null);
    animating = setInterval(() => {
      if (phase === "paused") step("instruction");
    }, animationInterval());
    setPhase(phase);
  },
  breakpoint() {
    editor.toggleBreakpointAtCursor();
  },
  async share() {
    const frag = await encodeProgram(editor.text());
    history.replaceState(null, "", "#" + frag);
    $("shareLink").value = location.href;
    $("shareDialog").showModal();
    $("shareLink").select();
  },
};

for (const id of Object.keys(commands)) $(id).addEventListener("click", () => commands[id]());

$("speed").addEventListener("input", () => {
  if (!animating) return;
  stopAnimation();
  commands.animate();
});

// The desktop workbench's keys.
const keys = { F5: "run", "Shift+F5": "stop", F6: "continue", F7: "pause", F8: "animate", F9: "breakpoint",
  F10: "stepLine", F11: "stepIstro", "Shift+F11": "stepBack", "Shift+F10": "stepOver", "Ctrl+Shift+F10": "stepOut" };
window.addEventListener("keydown", (e) => {
  const name = (e.ctrlKey ? "Ctrl+" : "") + (e.shiftKey ? "Shift+" : "") + e.key;
  if (!keys[name] || $("box").open) return;
  // Also keeps Shift+F10 from opening the browser's context menu.
  e.preventDefault();
  commands[keys[name]]();
}, true);

$("examples").addEventListener("change", (e) => {
  if (e.target.value) send({ cmd: "example", name: e.target.value });
  e.target.value = "";
});

$("copyLink").addEventListener("click", async () => {
  try {
    await navigator.clipboard.writeText($("shareLink").value);
    $("status").textContent = "Link copied";
  } catch {
    $("shareLink").select();
  }
});

// --- msgbox and inputbox -----------------------------------------------------------

function openBox(kind, text) {
  const box = $("box");
  $("boxText").textContent = text;
  $("boxInputRow").hidden = kind !== "inputbox";
  $("boxCancel").hidden = kind !== "inputbox";
  $("boxInput").value = "";
  box.dataset.kind = kind;
  box.showModal();
  (kind === "inputbox" ? $("boxInput") : $("boxOk")).focus();
}

$("box").addEventListener("close", () => {
  if (phase !== "box") return;
  const cancel = $("box").returnValue !== "ok";
  setPhase("running", "Running…");
  send({ cmd: "answer", cancel, text: $("boxInput").value });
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

// Choosing an instruction selects the line of the program it belongs to.
$("bytecode").addEventListener("click", (e) => {
  const li = e.target.closest("li");
  const line = li ? listingLines[[...li.parentNode.children].indexOf(li)] : 0;
  if (line > 0) editor.selectSpan([line, 1, line, 1e9]);
});

// --- opening -------------------------------------------------------------------------

// A share link in the fragment comes first, then the program kept in storage.
async function loadProgram() {
  const text = await decodeProgram(location.hash);
  if (text !== null) {
    editor.setText(text);
    restored = true;
    return;
  }
  let kept = null;
  try {
    kept = localStorage.getItem(kStoreKey);
  } catch {
    // no storage: start.txt opens
  }
  if (kept !== null) {
    editor.setText(kept);
    restored = true;
  }
}
window.addEventListener("hashchange", async () => {
  const text = await decodeProgram(location.hash);
  if (text !== null) editor.setText(text);
});

setPhase("idle", "Loading…");
startWorker();
loadProgram().then(() => send({ cmd: "examples" }));

if ("serviceWorker" in navigator && location.protocol.startsWith("http"))
  navigator.serviceWorker.register("sw.js").catch(() => {});
