// Reads a view script (tests/scripts/README.md): the commands of a learner's
// session and the views expected after them, which the model's tests, the
// desktop's and the page's all play.
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { root } from "./nbx.mjs";

export const scriptsDir = join(root, "tests/scripts");

const plain = new Set(["clear", "run", "compile", "step", "line", "over", "out", "continue", "back", "stop"]);
const expectations = new Set(["status", "title", "breakpoints", "output", "var", "addr", "cells"]);

// The lines of a script: {line, command, arg, text}, as tests/support/ViewScript
// reads them; throws with the file and line for a line it cannot read.
export function readViewScript(path) {
  const lines = readFileSync(path, "utf8").split("\n").map((l) => (l.endsWith("\r") ? l.slice(0, -1) : l));
  if (lines.at(-1) === "") lines.pop();
  const out = [];
  let i = 0;
  const fail = (why) => {
    throw new Error(`${path}:${i}: ${why}`);
  };
  while (i < lines.length) {
    const s = lines[i++];
    if (s === "" || s.startsWith("#")) continue;
    const space = s.indexOf(" ");
    const command = space < 0 ? s : s.slice(0, space);
    const rest = space < 0 ? "" : s.slice(space + 1);
    const o = { line: i, command, arg: "", text: "" };
    if (command === "open" || command === "edit") {
      o.arg = rest;
      let ended = false;
      while (i < lines.length) {
        const t = lines[i++];
        if (t === ".") {
          ended = true;
          break;
        }
        o.text += t + "\n";
      }
      if (!ended) fail('the text has no closing line "."');
    } else if (command === "break") {
      if (!/^[0-9]+$/.test(rest)) fail("break needs a line number");
      o.arg = rest;
    } else if (command === "expect") {
      const at = rest.indexOf(" ");
      o.arg = at < 0 ? rest : rest.slice(0, at);
      o.text = at < 0 ? "" : rest.slice(at + 1);
      if (!expectations.has(o.arg)) fail(`unknown expectation "${o.arg}"`);
    } else if (!plain.has(command) || rest !== "") {
      fail(`unknown command "${s}"`);
    }
    out.push(o);
  }
  return out;
}

// Every .script file of the folder, sorted by name.
export const viewScripts = (dir = scriptsDir) =>
  readdirSync(dir).filter((f) => f.endsWith(".script")).sort().map((f) => join(dir, f));
