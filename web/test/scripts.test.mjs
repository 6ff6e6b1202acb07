// Every view script of tests/scripts/ played through the page in Debian's
// chromium, as a learner would: files opened through the page's Open, the text
// typed, breakpoints set in the gutter, the toolbar's keys; the page must show
// what the script expects, which is what the presentation model shows (the
// model's own test plays the same files).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { basename } from "node:path";
import { openBrowser, openPage, programText, setProgram } from "./browser.mjs";
import { readViewScript, viewScripts } from "./viewscript.mjs";

let b;
before(async () => { b = await openBrowser(); });
after(async () => { await b?.close(); });

// The page has answered every message it sent the machine and runs no command.
const still = (page) => page.waitForSelector('body[data-pending="0"]:not([data-phase="running"])', { timeout: 60000 });

const keys = { run: "F5", step: "F11", line: "F10", over: "Shift+F10", out: "Control+Shift+F10", continue: "F6",
  back: "Shift+F11", stop: "Shift+F5" };

async function openFile(page, name, text) {
  if (name === "") {
    await page.click("#new");
    if (text !== "") await setProgram(page, text);
  } else {
    await page.setInputFiles("#openFile", { name, mimeType: "text/plain", buffer: Buffer.from(text) });
    await page.waitForFunction(([t]) => document.getElementById("editor").programText() === t, [text]);
  }
}

// A click on the breakpoint gutter beside line number `line`.
async function clickGutter(page, line) {
  const at = await page.evaluate((n) => {
    const number = [...document.querySelectorAll(".cm-lineNumbers .cm-gutterElement")]
      .find((e) => e.textContent === String(n));
    const gutter = document.querySelector(".cm-breakpoint-gutter").getBoundingClientRect();
    const r = number.getBoundingClientRect();
    return { x: gutter.left + gutter.width / 2, y: r.top + r.height / 2 };
  }, line);
  await page.mouse.click(at.x, at.y);
}

// Cell i of a stack pane as the script writes it, once the pane has scrolled to it.
async function cellText(page, stack, i) {
  await page.evaluate(([s, n]) => document.getElementById(s).scrollToCell(n), [stack, i]);
  const row = page.locator(`#${stack} tbody tr[data-index="${i}"][data-cell="true"]`);
  await row.waitFor({ timeout: 10000 });
  const [index, name, type, value, frame] = await row.locator("td").allTextContents();
  return `${index} | ${name || "-"} | ${type} | ${value} | ${frame}`;
}

async function shown(page, what, text) {
  switch (what) {
    case "status": return page.textContent("#status");
    case "title": return page.textContent("#execTitle");
    case "breakpoints": return page.evaluate(() => document.getElementById("editor").breakpointLines().join(","));
    case "output": return (await page.evaluate(() => document.getElementById("output").programOutput()))
      .replaceAll("\n", "\\n");
    case "var":
    case "addr": return cellText(page, what === "var" ? "stackVar" : "stackAddr", Number(text.split(" | ")[0]));
    case "cells": {
      const [stack] = text.split(" ");
      const id = stack === "var" ? "stackVarCount" : "stackAddrCount";
      return `${stack} ${await page.getAttribute(`#${id}`, "data-count")}`;
    }
    default: throw new Error(`no expectation ${what}`);
  }
}

for (const file of viewScripts()) {
  test(`view script ${basename(file)} in the page`, async () => {
    const page = await openPage(b, "", { viewport: { width: 1280, height: 900 } });
    for (const l of readViewScript(file)) {
      const where = `${basename(file)}:${l.line}`;
      switch (l.command) {
        case "open": await openFile(page, l.arg, l.text); break;
        case "edit":
          await setProgram(page, l.text);
          assert.equal(await programText(page), l.text, where);
          break;
        case "break": await clickGutter(page, Number(l.arg)); break;
        case "clear": await page.click("#clearBreakpoints"); break;
        case "compile": await page.click("#compile"); break;
        case "expect": break;
        default: await page.keyboard.press(keys[l.command]);
      }
      await still(page);
      if (l.command === "expect") assert.equal(await shown(page, l.arg, l.text), l.text, where);
    }
    await page.context().close();
  });
}
