// The grammar explorer's panes and the parse walk's tree: the State tab, the
// ACTION/GOTO table, FIRST/FOLLOW and nullable, the automaton laid out by
// Graphviz, the growing tree and the Parser pane's steps. Everything drawn here
// comes from the module (web/wasm/ParseWalk.h, FrontEndJson.cpp); these
// functions only lay it out and turn state numbers into links.

const el = (tag, cls, text) => {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
};

// A state number as a link that opens the state.
export function stateLink(n, openState, text = String(n)) {
  const b = el("button", "state-link", text);
  b.type = "button";
  b.dataset.state = String(n);
  b.title = `Open state ${n}`;
  b.setAttribute("aria-label", `state ${n}`);
  b.addEventListener("click", (e) => {
    e.stopPropagation();
    openState(n);
  });
  return b;
}

// A right side with its dot: the symbols before it, "•", the symbol after it
// marked (the one the state waits for).
function itemBody(item) {
  const span = el("span", "item-rule");
  span.append(el("span", "item-left", item.left), " ::= ");
  item.right.forEach((sym, i) => {
    if (i === item.dot) span.append(el("span", "item-dot", "•"), " ");
    span.append(el("span", i === item.dot ? "item-next" : "", sym), " ");
  });
  if (item.dot >= item.right.length) span.append(el("span", "item-dot", "•"));
  return span;
}

function lookaheadSet(names, current) {
  const span = el("span", "item-la");
  span.append("{");
  names.forEach((n, i) => {
    if (i) span.append(", ");
    span.append(n === current ? el("mark", "", n) : n);
  });
  span.append("}");
  return span;
}

function actionRow(title, cells, current, openState) {
  const section = el("section", "state-row");
  section.append(el("h4", "", title));
  if (!cells.length) {
    section.append(el("p", "note", "none"));
    return section;
  }
  const t = el("table", "row-table");
  const head = t.createTHead().insertRow();
  for (const c of ["Symbol", "Action"]) {
    const th = el("th", "", c);
    th.scope = "col";
    head.append(th);
  }
  const body = t.createTBody();
  for (const cell of cells) {
    const tr = body.insertRow();
    if (cell.symbol === current) {
      tr.className = "current";
      tr.setAttribute("aria-current", "true");
    }
    tr.insertCell().textContent = cell.symbol;
    const td = tr.insertCell();
    if (cell.conflict) td.append(el("span", "conflict-tag", "conflict: "));
    cell.actions.forEach((a, i) => {
      const line = el("span", "action" + (a.chosen ? "" : " not-chosen"));
      line.append(a.text);
      if (a.target >= 0) line.append(" ", stateLink(a.target, openState, `→ ${a.target}`));
      if (cell.conflict) {
        line.append(el("span", "note", a.chosen ? "  (taken: the conventional resolution)" : "  (not taken)"));
      }
      if (i) td.append(el("br"));
      td.append(line);
    });
  }
  section.append(t);
  return section;
}

// The State tab: the state's items with the dot and lookaheads (the ones the
// look-ahead selects marked), its ACTION and GOTO rows and a shortest path to it.
export function drawState(container, v, { openState, walkState }) {
  if (!v) {
    container.replaceChildren(el("p", "note", "No state to show."));
    return;
  }
  const head = el("h3", "state-title", `State ${v.state}`);
  const notes = [];
  if (v.state === walkState) notes.push("the parse walk stands here");
  if (v.lookahead) notes.push(`look-ahead ${v.lookahead}`);
  if (notes.length) head.append(el("span", "note", `  (${notes.join("; ")})`));
  const path = el("p", "state-path");
  path.append(el("span", "note", "Shortest path from state 0: "));
  v.path.states.forEach((s, i) => {
    if (i) path.append(` ${v.path.symbols[i - 1]} `);
    path.append(stateLink(s, openState));
  });
  if (!v.path.symbols.length) path.append(el("span", "note", " (the start state)"));
  const items = el("ol", "items");
  for (const item of v.items) {
    const li = el("li", (item.kernel ? "kernel" : "closure") + (item.selected ? " selected" : ""));
    li.append(el("span", "item-kind", item.kernel ? "kernel " : "closure"), " ", itemBody(item), " ",
      lookaheadSet(item.lookaheads, v.lookahead));
    if (item.selected) li.append(el("span", "item-selected", "  ◀ the look-ahead selects it"));
    items.append(li);
  }
  container.replaceChildren(head, path, el("h4", "", "Items"), items,
    actionRow("ACTION", v.actions, v.lookahead, openState), actionRow("GOTO", v.gotos, null, openState));
  container.dataset.state = String(v.state);
}

// The whole table, built once: a row per state, ACTION columns then GOTO.
export function drawTable(table, t, openState) {
  table.replaceChildren();
  const names = table.createTHead().insertRow();
  const corner = el("th", "", "State");
  corner.scope = "col";
  names.append(corner);
  t.columns.forEach((c, i) => {
    const th = el("th", i === t.terminalColumns ? "goto-start" : "", c);
    th.scope = "col";
    th.title = `${i < t.terminalColumns ? "ACTION" : "GOTO"} on ${c}`;
    names.append(th);
  });
  const conflicts = new Map(t.conflicts.map(([r, c, texts, chosen, resolution]) =>
    [`${r},${c}`, { texts, chosen, resolution }]));
  const body = table.createTBody();
  t.rows.forEach((row, r) => {
    const tr = body.insertRow();
    const th = el("th");
    th.scope = "row";
    th.append(stateLink(r, openState));
    tr.append(th);
    row.forEach((text, c) => {
      const td = tr.insertCell();
      td.textContent = text;
      if (c === t.terminalColumns) td.className = "goto-start";
      const all = conflicts.get(`${r},${c}`);
      if (all) {
        // Every action of the cell, the one taken first and marked.
        td.classList.add("conflict");
        td.dataset.conflict = "true";
        td.append(el("span", "taken-mark", "1st taken"));
        td.title = all.texts.map((a, i) => `${i === all.chosen ? "taken" : "not taken"}: ${a}`).join("\n") +
          (all.resolution ? `\n${all.resolution}` : "");
      }
    });
  });
}

// A cell picked from elsewhere (a conflict): outlined and scrolled into view.
export function focusCell(table, row, column, scroller) {
  table.querySelector("td.focus-cell")?.classList.remove("focus-cell");
  const td = table.tBodies[0]?.rows[row]?.cells[column + 1];
  if (!td) return;
  td.classList.add("focus-cell");
  const tr = td.parentElement;
  scroller.scrollTo({ top: Math.max(0, tr.offsetTop - table.tHead.offsetHeight - scroller.clientHeight / 3),
    left: Math.max(0, td.offsetLeft - tr.cells[0].offsetWidth - scroller.clientWidth / 3) });
}

let marked = { row: -1, column: -1 };
// Marks the walk's row and column (-1: none) and scrolls the cell into view.
export function markTable(table, row, column, scroller) {
  const body = table.tBodies[0];
  if (!body) return;
  const rows = body.rows;
  rows[marked.row]?.classList.remove("current-row");
  rows[marked.row]?.removeAttribute("aria-current");
  const names = table.tHead.rows[0].cells;
  if (marked.column >= 0) {
    names[marked.column + 1]?.classList.remove("current-col");
    for (const tr of rows) tr.cells[marked.column + 1]?.classList.remove("current-col");
  }
  marked = { row, column };
  if (column >= 0) {
    names[column + 1]?.classList.add("current-col");
    for (const tr of rows) tr.cells[column + 1]?.classList.add("current-col");
  }
  const tr = rows[row];
  if (!tr) return;
  tr.classList.add("current-row");
  tr.setAttribute("aria-current", "true");
  const cell = tr.cells[column + 1] ?? tr.cells[0];
  if (scroller && !scroller.hidden) {
    // Into view below the sticky head and right of the sticky state column.
    const head = table.tHead.offsetHeight;
    const first = tr.cells[0].offsetWidth;
    const top = tr.offsetTop - head - scroller.clientHeight / 3;
    const left = column >= 0 ? cell.offsetLeft - first - scroller.clientWidth / 3 : 0;
    scroller.scrollTo({ top: Math.max(0, top), left: Math.max(0, left) });
  }
}

// FIRST, FOLLOW and nullable of every nonterminal.
export function drawSets(container, sets) {
  const nullable = new Set(sets.nullable);
  const follow = new Map(sets.follow);
  const t = el("table", "sets-table");
  const head = t.createTHead().insertRow();
  for (const c of ["Nonterminal", "Nullable", "FIRST", "FOLLOW"]) {
    const th = el("th", "", c);
    th.scope = "col";
    head.append(th);
  }
  const body = t.createTBody();
  for (const [name, first] of sets.first) {
    const tr = body.insertRow();
    tr.insertCell().textContent = name;
    tr.insertCell().textContent = nullable.has(name) ? "yes" : "";
    tr.insertCell().textContent = `{${first.join(", ")}}`;
    tr.insertCell().textContent = `{${(follow.get(name) ?? []).join(", ")}}`;
  }
  const list = el("p", "note", `Nullable: ${sets.nullable.length ? sets.nullable.join(", ") : "none"}`);
  container.replaceChildren(list, t);
}

// Rows of the tree or the forest; choosing one selects its text in the editor.
export function drawForest(list, rows, selectSpan) {
  list.replaceChildren(...rows.map(([depth, text, span, current, folded]) => {
    const li = el("li", current ? "current" : "");
    if (current) li.setAttribute("aria-current", "step");
    const b = el("button", "", text + (folded > 1 ? `  (${folded} nodes folded)` : ""));
    if (depth) b.style.paddingLeft = `${depth * 1.2}ch`;
    if (span && span[0] > 0) b.addEventListener("click", () => selectSpan(span));
    li.append(b);
    return li;
  }));
  list.querySelector(".current")?.scrollIntoView({ block: "nearest" });
}

// The Parser pane: a step per row, its state numbers links; the words after the
// stack select the look-ahead's text.
export function drawSteps(list, steps, { selectSpan, openState }) {
  list.dataset.current = "-1";
  list.replaceChildren(...steps.map(([text, span, parts, resolution], i) => {
    const li = el("li", resolution ? "resolved" : "");
    li.append(el("span", "step-no", `${i + 1}  `));
    if (!parts) parts = [[text, -1]];
    const last = parts.findLastIndex(([, state]) => state < 0);
    parts.forEach(([words, state], k) => {
      if (state >= 0) li.append(stateLink(state, openState));
      else if (k === last) {
        const b = el("button", "step-words", words);
        b.type = "button";
        if (span && span[0] > 0) b.addEventListener("click", () => selectSpan(span));
        li.append(b);
      } else li.append(words);
    });
    // A step taken in a conflicting cell: the resolution that chose it.
    if (resolution) li.append(el("span", "step-resolved", `  ◆ ${resolution}`));
    return li;
  }));
}

export function markStep(list, index) {
  const items = list.children;
  const currentStep = Number(list.dataset.current ?? -1);
  items[currentStep]?.classList.remove("current");
  items[currentStep]?.removeAttribute("aria-current");
  list.dataset.current = String(index);
  const li = items[index];
  if (!li) return;
  li.classList.add("current");
  li.setAttribute("aria-current", "step");
  if (list.closest("[hidden]")) return;
  // A list that scrolls by itself (the Grammar tab's) scrolls alone; the pane stays.
  if (list.classList.contains("grammar-list")) list.scrollTop = li.offsetTop - list.clientHeight / 2;
  else li.scrollIntoView({ block: "nearest" });
}

// The automaton's SVG from Graphviz: each state's box becomes a button that opens
// the state (Graphviz names a node's group by the node's name, the state number).
export function drawAutomaton(container, svg, current, openState) {
  container.innerHTML = svg;
  for (const g of container.querySelectorAll("g.node")) {
    const n = Number(g.querySelector("title")?.textContent);
    if (!Number.isInteger(n)) continue;
    g.dataset.state = String(n);
    g.setAttribute("tabindex", "0");
    g.setAttribute("role", "button");
    // Named by its own text (the state's number and items), as it reads.
    if (n === current) {
      g.classList.add("current");
      g.setAttribute("aria-current", "true");
    }
    g.addEventListener("click", () => openState(n));
    g.addEventListener("keydown", (e) => {
      if (e.key === "Enter" || e.key === " ") {
        e.preventDefault();
        openState(n);
      }
    });
  }
  container.dataset.current = String(current);
}

// The drawing at a scale ("fit": as wide as the pane), from Graphviz's own size.
export function zoomAutomaton(container, zoom) {
  const svg = container.querySelector("svg");
  if (!svg) return;
  const box = svg.viewBox.baseVal;
  if (zoom === "fit") {
    svg.setAttribute("width", "100%");
    svg.removeAttribute("height");
    return;
  }
  svg.setAttribute("width", String(Math.round(box.width * Number(zoom))));
  svg.setAttribute("height", String(Math.round(box.height * Number(zoom))));
}

// A derivation of a counterexample as an indented tree, the dot before the leaf
// the conflict stands at (or after the last leaf).
function derivationTree(title, d) {
  const box = el("div", "cx-tree");
  box.append(el("h6", "", title));
  const ul = el("ul");
  d.rows.forEach(([depth, text, kind, rule], i) => {
    const li = el("li", kind);
    li.style.paddingLeft = `${depth * 1.4}ch`;
    if (i === d.dot) li.append(el("span", "item-dot", "•"));
    li.append(kind === "partial" ? `${text} …` : text);
    if (rule) li.title = rule;
    ul.append(li);
  });
  if (d.dot < 0) ul.append(el("li", "", "").appendChild(el("span", "item-dot", "•")).parentNode);
  box.append(ul);
  return box;
}

// The conflicts of a grammar: each cell's actions (the one taken marked), its
// counterexample's input and the two derivations side by side.
export function drawConflicts(container, conflicts, { openState, openCell, choices, choose }) {
  if (!conflicts.length) {
    container.replaceChildren(el("p", "note", "none"));
    return;
  }
  container.replaceChildren(...conflicts.map((c, index) => {
    const box = el("section", "conflict-box");
    box.dataset.state = String(c.state);
    box.dataset.lookahead = c.lookahead;
    const h = el("h5");
    h.append(`${c.kind} conflict in `, stateLink(c.state, openState, `state ${c.state}`), ` on ${c.lookahead} `);
    const cell = el("button", "", "Table cell");
    cell.type = "button";
    cell.className = "cell-link";
    cell.title = `Show the cell of state ${c.state} and ${c.lookahead} in the Table`;
    cell.addEventListener("click", () => openCell(c.state, c.column));
    h.append(cell);
    const actions = el("ul");
    for (const a of c.actions) {
      const li = el("li", a.chosen ? "taken" : "not-chosen");
      li.append(a.text, el("span", "note", a.chosen ? "  (taken: the conventional resolution)" : "  (not taken)"));
      actions.append(li);
    }
    box.append(h, actions, el("p", "note", c.resolution));
    // The action the parse walk takes in this cell: the conventional one, or another.
    if (choose) {
      const p = el("p", "walk-choice");
      const label = el("label", "", "The walk takes ");
      const select = el("select");
      select.className = "choice";
      c.actions.forEach((a, k) => {
        const o = el("option", "", a.text + (a.chosen ? " (the conventional resolution)" : ""));
        o.value = String(k);
        select.append(o);
      });
      select.value = String(choices?.[index] ?? 0);
      select.addEventListener("change", () => choose(index, Number(select.value)));
      label.append(select);
      p.append(label);
      box.append(p);
    }
    const x = c.example;
    if (x) {
      const input = el("p", "cx-input");
      input.append(el("span", "note", x.unifying ? "One input, two parse trees: " : "No input with two whole trees " +
        "was found; the two stacks at the conflict, on the prefix: "), x.input);
      const trees = el("div", "cx-trees");
      trees.append(derivationTree(x.firstAction, x.first), derivationTree(x.secondAction, x.second));
      box.append(input, trees);
    }
    return box;
  }));
}

// The error catalogue: each state where a syntax error can happen, a shortest
// input that reaches it and the tokens it expects.
export function drawErrors(list, entries, openState) {
  list.replaceChildren(...entries.map((e) => {
    const li = el("li");
    li.dataset.state = String(e.state);
    li.append(stateLink(e.state, openState, `State ${e.state}`), " ");
    li.append(el("span", "cx-input", e.input.length ? `after: ${e.input.join(" ")}` : "at the start of the input"));
    li.append(el("span", "", `expected: ${e.expected.join(" ")}`));
    return li;
  }));
}
