// A stack pane that draws only the rows in view: a stack a million cells deep
// costs what its visible rows cost. The pane scrolls over a spacer as tall as
// the stack (scaled down where the stack is taller than a browser can scroll),
// while the table stays on top of the view and shows the rows the scroll
// position stands for. The cells come from the worker by window: the rows in
// view and a page either side; a scroll past them asks for the next window.
// Cells are [index, name, type, value, frame], cell 0 first.

// Beyond this height a scroll bar's pixel stands for more than one row.
const kMaxScroll = 4_000_000;

export function createStackTable({ scroller, table, count, onWindow }) {
  const body = table.tBodies[0];
  let total = 0;         // cells on the stack
  let first = 0;         // the first row in view
  let rowHeight = 0;
  let cells = new Map(); // index -> cell, of the last window
  let frame = [-1, -1];  // the current frame's cells [from, to)
  let base = -1;         // the cell the base pointer names
  let expected = -1;     // a scroll position set here, not by the user
  const spacer = document.createElement("div");
  spacer.className = "stack-spacer";
  scroller.append(spacer);

  function measure() {
    if (rowHeight) return rowHeight;
    const probe = body.insertRow();
    probe.insertCell().textContent = "0";
    rowHeight = probe.getBoundingClientRect().height || 20;
    probe.remove();
    return rowHeight;
  }
  const headHeight = () => table.tHead.getBoundingClientRect().height;
  const rowsInView = () => Math.max(1, Math.floor((scroller.clientHeight - headHeight()) / measure()));
  const lastFirst = () => Math.max(0, total - rowsInView());
  const range = () => Math.max(0, scroller.scrollHeight - scroller.clientHeight);

  function layout() {
    const h = Math.min(lastFirst() * measure(), kMaxScroll);
    spacer.style.height = `${h}px`;
  }

  function scrollToFirst() {
    const r = range();
    const top = lastFirst() > 0 ? Math.round((first / lastFirst()) * r) : 0;
    expected = top;
    scroller.scrollTop = top;
  }

  function draw() {
    const n = Math.min(rowsInView() + 1, total - first);
    const rows = [];
    for (let i = first; i < first + n; i++) {
      const tr = document.createElement("tr");
      tr.dataset.index = String(i);
      const cell = cells.get(i);
      if (cell) tr.dataset.cell = "true";
      if (i >= frame[0] && i < frame[1]) tr.classList.add("frame");
      if (i === base) tr.classList.add("base");
      for (const v of cell ?? [i, "", "", "", ""]) {
        const td = document.createElement("td");
        td.textContent = v;
        tr.append(td);
      }
      rows.push(tr);
    }
    body.replaceChildren(...rows);
  }

  // The rows the worker is asked for: those in view and a page either side.
  function wanted() {
    const n = rowsInView();
    return { from: Math.max(0, first - n), count: 3 * n };
  }
  const covered = () => {
    const n = Math.min(rowsInView(), total - first);
    for (let i = first; i < first + n; i++) if (!cells.has(i)) return false;
    return true;
  };

  scroller.addEventListener("scroll", () => {
    if (Math.abs(scroller.scrollTop - expected) < 1) return;
    expected = -1;
    const r = range();
    first = r > 0 ? Math.min(lastFirst(), Math.round((scroller.scrollTop / r) * lastFirst())) : 0;
    draw();
    if (!covered()) onWindow();
  });
  new ResizeObserver(() => {
    layout();
    first = Math.min(first, lastFirst());
    scrollToFirst();
    draw();
    if (total && !covered()) onWindow();
  }).observe(scroller);

  return {
    wanted,
    // The rows of the stack from the model: the count, the current frame, and
    // the cells of a window. follow: scroll to the frame's first cell (cell 0
    // without one).
    show({ count: n, frameFrom, frameTo, baseCell, from, cells: list }, follow) {
      total = n;
      frame = [frameFrom, frameTo];
      base = baseCell;
      cells = new Map(list.map((c, i) => [from + i, c]));
      count.textContent = `${n} ${n === 1 ? "cell" : "cells"}`;
      count.dataset.count = String(n);
      layout();
      if (follow) first = Math.max(0, frameFrom);
      first = Math.min(first, lastFirst());
      scrollToFirst();
      draw();
      if (!covered()) onWindow();
    },
    // The first row in view becomes lIndex's (for a script that reads a cell).
    scrollToCell(index) {
      first = Math.min(Math.max(0, index), lastFirst());
      scrollToFirst();
      draw();
      if (!covered()) onWindow();
    },
    covered,
  };
}
