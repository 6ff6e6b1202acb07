// The page: the editor, the panes and the commands of the workbench, talking to the
// machine in a worker (worker.js) by messages.
import { createEditor } from "./editor.js";
import { decodeProgram, encodeProgram } from "./share.js";

const $ = (id) => document.getElementById(id);

// idle: nothing runs; running: slices go on; paused: the run stands and can be
// stepped; box: a msgbox or inputbox waits for the user.
let phase = "idle";
let mode = null;  // the command the run carries out ("continue", "line", "instruction")
let worker = null;
let stopTimer = null;

const editor = createEditor($("editor"), () => {
  if (phase !== "idle") send({ cmd: "breakpoints", breakpoints: editor.breakpoints() });
});
// The whole text, for scripts that drive the page (the editor shows only what is in view).
$("editor").programText = () => editor.text();

function setPhase(p, status) {
  phase = p;
  document.body.dataset.phase = p;
  const idle = p === "idle";
  $("run").disabled = p === "running" || p === "box";
  $("continue").disabled = p !== "paused";
  $("pause").disabled = p !== "running";
  $("stop").disabled = idle;
  $("stepLine").disabled = p === "running" || p === "box";
  $("stepIstro").disabled = p === "running" || p === "box";
  if (status !== undefined) $("status").textContent = status;
}

function send(msg) {
  worker.postMessage(msg);
}

// --- panes ---------------------------------------------------------------------

const output = $("output");
function appendOutput(text) {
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

function fillList(list, lines) {
  list.replaceChildren(...lines.map((l) => {
    const li = document.createElement("li");
    li.textContent = l;
    return li;
  }));
}

function fillStack(table, cells) {
  const body = table.tBodies[0];
  body.replaceChildren(...[...cells].reverse().map(([text, name]) => {
    const tr = document.createElement("tr");
    const m = /^(\d+)\s+(.*)$/.exec(text) || [null, "", text];
    for (const v of [m[1], name, m[2]]) {
      const td = document.createElement("td");
      td.textContent = v;
      tr.append(td);
    }
    return tr;
  }));
}

let currentLine = -1;
function showState(state) {
  const code = $("bytecode");
  code.children[currentLine]?.classList.remove("current");
  code.children[currentLine]?.removeAttribute("aria-current");
  currentLine = -1;
  if (!state) {
    editor.showExecRow(0);
    return;
  }
  editor.showExecRow(state.row);
  fillStack($("stackAddr"), state.stackAddr);
  fillStack($("stackVar"), state.stackVar);
  const li = code.children[state.line];
  if (li) {
    currentLine = state.line;
    li.classList.add("current");
    li.setAttribute("aria-current", "step");
    li.scrollIntoView({ block: "nearest" });
  }
}

// --- the worker ------------------------------------------------------------------

const handlers = {
  examples({ list, start }) {
    const sel = $("examples");
    for (const name of list) {
      const o = document.createElement("option");
      o.value = name;
      o.textContent = name.replace(/\.vb$/, "");
      sel.append(o);
    }
    if (!editor.text()) editor.setText(start);
    $("status").textContent = "Ready";
    document.body.dataset.ready = "true";
  },
  example({ text }) {
    editor.setText(text);
    $("status").textContent = "Example loaded";
  },
  compiled({ result }) {
    $("log").replaceChildren();
    for (const l of result.log) addLog(l, "error");
    if (result.ok) addLog("Compilation was ok!", "ok");
    fillList($("symbols"), result.symbols);
    fillList($("bytecode"), result.listing);
    currentLine = -1;
    if (!result.ok) setPhase("idle", "Compile error");
  },
  started({ state }) {
    showState(state);
  },
  output({ text }) {
    appendOutput(text);
  },
  halted({ report, state }) {
    clearTimeout(stopTimer);
    appendOutput(report.output);
    if (report.halt === "end" || report.halt === "error") {
      showState(null);
      if (report.halt === "error") addLog("Runtime Error: " + report.error, "error");
      const stopped = /^\(12\) /.test(report.error || "");
      setPhase("idle", report.halt === "end" ? "Program ended" : stopped ? "Stopped" : "Run-time error");
      return;
    }
    const words = { breakpoint: "Breakpoint", paused: "Paused", start: "Ready to step" };
    setPhase("paused", `${words[report.halt] || "Stepped"} at line ${report.row}`);
    showState(state);
  },
  box({ report }) {
    appendOutput(report.output);
    setPhase("box", report.halt === "inputbox" ? "Waiting for input" : "Message");
    openBox(report.halt, report.text);
  },
  fault({ text }) {
    addLog("Internal error: " + text, "error");
    setPhase("idle", "Internal error");
  },
};

function startWorker() {
  worker = new Worker("worker.js");
  worker.onmessage = (e) => handlers[e.data.type](e.data);
}

// --- commands ------------------------------------------------------------------------

function start(runMode) {
  output.replaceChildren();
  mode = runMode;
  setPhase("running", "Compiling…");
  send({ cmd: "start", source: editor.text(), breakpoints: editor.breakpoints(), mode: runMode });
}

function resume(runMode) {
  mode = runMode;
  setPhase("running", "Running…");
  send({ cmd: "resume", mode: runMode });
}

const commands = {
  run() {
    if (phase === "paused") resume("continue");
    else if (phase === "idle") start("continue");
  },
  continue() {
    if (phase === "paused") resume("continue");
  },
  pause() {
    if (phase === "running") send({ cmd: "pause" });
  },
  stop() {
    if (phase === "idle") return;
    setPhase("running", "Stopping…");  // a box closed now answers nothing
    if ($("box").open) $("box").close();
    send({ cmd: "stop" });
    // A worker that does not answer is replaced: the page never waits on a program.
    stopTimer = setTimeout(() => {
      worker.terminate();
      startWorker();
      addLog("Runtime Error: Stopped", "error");
      showState(null);
      setPhase("idle", "Stopped");
    }, 1500);
  },
  stepLine() {
    if (phase === "idle") start(null);
    else if (phase === "paused") resume("line");
  },
  stepIstro() {
    if (phase === "idle") start(null);
    else if (phase === "paused") resume("instruction");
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

// The desktop workbench's keys.
const keys = { F5: "run", "Shift+F5": "stop", F6: "continue", F7: "pause", F9: "breakpoint", F10: "stepLine",
  F11: "stepIstro" };
window.addEventListener("keydown", (e) => {
  const name = (e.shiftKey ? "Shift+" : "") + e.key;
  if (!keys[name] || $("box").open) return;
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
  send({ cmd: "answer", cancel, text: $("boxInput").value, mode });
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

// --- opening -------------------------------------------------------------------------

async function loadFromLink() {
  const text = await decodeProgram(location.hash);
  if (text !== null) editor.setText(text);
  return text !== null;
}
window.addEventListener("hashchange", loadFromLink);

setPhase("idle", "Loading…");
startWorker();
loadFromLink().then(() => send({ cmd: "examples" }));

if ("serviceWorker" in navigator && location.protocol.startsWith("http"))
  navigator.serviceWorker.register("sw.js").catch(() => {});
