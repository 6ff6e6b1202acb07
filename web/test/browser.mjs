// Starts Debian's chromium through playwright-core (which never downloads a browser
// of its own) and opens the built site in it.
import { chromium } from "playwright-core";
import { existsSync } from "node:fs";
import { serve } from "./server.mjs";
import { site } from "./nbx.mjs";

export const chromiumPath = process.env.NBX_CHROMIUM || "/usr/bin/chromium";

export async function openBrowser() {
  if (!existsSync(chromiumPath)) throw new Error(`no browser at ${chromiumPath} (apt-get install chromium)`);
  const server = await serve(site);
  const browser = await chromium.launch({ executablePath: chromiumPath, args: ["--no-sandbox"] });
  return {
    server,
    browser,
    async page(options = {}) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, serviceWorkers: "block", ...options });
      const page = await context.newPage();
      page.on("pageerror", (e) => { throw e; });
      return page;
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

// Opens the page (with an optional fragment) and waits until the machine is loaded.
export async function openPage(b, fragment = "", options) {
  const page = await b.page(options);
  await page.goto(b.server.url + fragment);
  await page.waitForSelector("body[data-ready=true]");
  return page;
}

export async function setProgram(page, text) {
  await page.click(".cm-content");
  await page.keyboard.press("Control+A");
  await page.keyboard.press("Delete");
  await page.keyboard.insertText(text);
}

export const programText = (page) => page.evaluate(() => document.getElementById("editor").programText());

export const waitPhase = (page, phase, timeout) =>
  page.waitForSelector(`body[data-phase=${phase}]`, { timeout });

// The number of the line the caret is on, from the line-number gutter.
export const caretRow = (page) => page.evaluate(() =>
  Number(document.querySelector(".cm-lineNumbers .cm-activeLineGutter").textContent));
