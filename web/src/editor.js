// The program editor: CodeMirror with the dialect's highlighting, line numbers, a
// breakpoint gutter and a mark on the row the machine stands on. The breakpoints
// are the model's: a click on the gutter asks for a toggle, and the gutter draws
// the lines the model answers (until then its dots move with the text they were
// drawn on).
import { EditorState, RangeSet, StateEffect, StateField } from "@codemirror/state";
import {
  Decoration, EditorView, GutterMarker, drawSelection, gutter, highlightActiveLine,
  highlightActiveLineGutter, keymap, lineNumbers,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { bracketMatching, indentOnInput, syntaxHighlighting } from "@codemirror/language";
import { classHighlighter } from "@lezer/highlight";
import { nbxLanguage } from "./nbxlang.js";

// The breakpoints drawn: the positions of their lines' starts.
const breakpointEffect = StateEffect.define({
  map: (v, mapping) => v.map((pos) => mapping.mapPos(pos)),
});

const breakpointMarker = new (class extends GutterMarker {
  toDOM() {
    const d = document.createElement("span");
    d.className = "cm-breakpoint-dot";
    d.textContent = "●";
    return d;
  }
})();

const breakpointState = StateField.define({
  create: () => RangeSet.empty,
  update(set, tr) {
    set = set.map(tr.changes);
    for (const e of tr.effects)
      if (e.is(breakpointEffect)) set = RangeSet.of(e.value.map((pos) => breakpointMarker.range(pos)), true);
    return set;
  },
});

const execEffect = StateEffect.define();
const execLine = Decoration.line({ class: "cm-exec-line" });
const execState = StateField.define({
  create: () => Decoration.none,
  update(deco, tr) {
    deco = deco.map(tr.changes);
    for (const e of tr.effects) {
      if (!e.is(execEffect)) continue;
      const row = e.value;
      deco = row > 0 && row <= tr.state.doc.lines
        ? Decoration.set([execLine.range(tr.state.doc.line(row).from)]) : Decoration.none;
    }
    return deco;
  },
  provide: (f) => EditorView.decorations.from(f),
});

// The token a parse walk looks at: a mark over its text.
const lookaheadEffect = StateEffect.define();
const lookaheadMark = Decoration.mark({ class: "cm-lookahead", attributes: { title: "The parse walk's look-ahead" } });
const lookaheadState = StateField.define({
  create: () => Decoration.none,
  update(deco, tr) {
    deco = deco.map(tr.changes);
    for (const e of tr.effects)
      if (e.is(lookaheadEffect))
        deco = e.value && e.value.to > e.value.from ? Decoration.set([lookaheadMark.range(e.value.from, e.value.to)])
          : Decoration.none;
    return deco;
  },
  provide: (f) => EditorView.decorations.from(f),
});

// A span as the engine counts it ([line, column, end line, end column], from 1,
// UTF-16 columns, the end just past the text) as positions of the text.
function spanRange(state, [l1, c1, l2, c2]) {
  const pos = (l, c) => {
    const line = state.doc.line(Math.max(1, Math.min(l, state.doc.lines)));
    return Math.min(line.from + Math.max(0, c - 1), line.to);
  };
  const from = pos(l1, c1);
  return { from, to: Math.max(from, pos(l2, c2)) };
}

// onToggle(line) asks for a breakpoint to be toggled; onTextChanged is called
// after each change of the text by the user.
export function createEditor(parent, onToggle, onTextChanged = () => {}) {
  let quiet = false;  // the text is being replaced by setText
  const toggleAt = (view, pos) => onToggle(view.state.doc.lineAt(pos).number);
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: "",
      extensions: [
        breakpointState,
        execState,
        lookaheadState,
        gutter({
          class: "cm-breakpoint-gutter",
          markers: (v) => v.state.field(breakpointState),
          initialSpacer: () => breakpointMarker,
          domEventHandlers: {
            mousedown(v, line) {
              toggleAt(v, line.from);
              return true;
            },
          },
        }),
        lineNumbers(),
        highlightActiveLineGutter(),
        history(),
        drawSelection(),
        indentOnInput(),
        bracketMatching(),
        highlightActiveLine(),
        nbxLanguage,
        syntaxHighlighting(classHighlighter),
        keymap.of([...defaultKeymap, ...historyKeymap]),
        EditorView.updateListener.of((u) => { if (u.docChanged && !quiet) onTextChanged(); }),
        // An explicit tab stop tells checkers that the scrolled text can be reached by keyboard.
        EditorView.contentAttributes.of({ "aria-label": "Program text", tabindex: "0" }),
      ],
    }),
  });
  return {
    view,
    text: () => view.state.doc.toString(),
    // Replaces the text, as opening a program does (no edit is reported).
    setText(text) {
      quiet = true;
      try {
        view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, selection: { anchor: 0 } });
      } finally {
        quiet = false;
      }
    },
    toggleBreakpointAtCursor() {
      toggleAt(view, view.state.selection.main.head);
    },
    // Draws the breakpoints on these rows (from 1).
    setBreakpoints(rows) {
      const doc = view.state.doc;
      const at = rows.filter((r) => r >= 1 && r <= doc.lines).map((r) => doc.line(r).from);
      view.dispatch({ effects: breakpointEffect.of(at) });
    },
    // Source rows (from 1) that carry a breakpoint dot.
    breakpoints() {
      const rows = [];
      const it = view.state.field(breakpointState).iter();
      for (; it.value; it.next()) rows.push(view.state.doc.lineAt(it.from).number);
      return rows;
    },
    // Marks the row the machine stands on (0: none) and shows it.
    showExecRow(row) {
      const effects = [execEffect.of(row)];
      if (row > 0 && row <= view.state.doc.lines)
        effects.push(EditorView.scrollIntoView(view.state.doc.line(row).from, { y: "nearest" }));
      view.dispatch({ effects });
    },
    // Marks the parse walk's look-ahead token (null: none) and shows it.
    showLookahead(span) {
      const range = span ? spanRange(view.state, span) : null;
      const effects = [lookaheadEffect.of(range)];
      if (range) effects.push(EditorView.scrollIntoView(range.from, { y: "nearest" }));
      view.dispatch({ effects });
    },
    // The text the look-ahead mark covers, "" for none.
    lookaheadText() {
      const it = view.state.field(lookaheadState).iter();
      return it.value ? view.state.sliceDoc(it.from, it.to) : "";
    },
    // The row (from 1) the caret is on.
    caretRow: () => view.state.doc.lineAt(view.state.selection.main.head).number,
    // Selects a span as the engine counts it: [line, column, end line, end column],
    // from 1, UTF-16 columns, the end just past the text.
    selectSpan([l1, c1, l2, c2]) {
      const pos = (l, c) => {
        const line = view.state.doc.line(Math.max(1, Math.min(l, view.state.doc.lines)));
        return Math.min(line.from + Math.max(0, c - 1), line.to);
      };
      const anchor = pos(l1, c1);
      view.dispatch({ selection: { anchor, head: Math.max(anchor, pos(l2, c2)) }, scrollIntoView: true });
      view.focus();
    },
    // Puts the caret on row/column (from 1) and focuses the editor.
    goTo(row, col) {
      const line = view.state.doc.line(Math.max(1, Math.min(row, view.state.doc.lines)));
      const pos = Math.min(line.from + Math.max(0, (col || 1) - 1), line.to);
      view.dispatch({ selection: { anchor: pos }, scrollIntoView: true });
      view.focus();
    },
  };
}
