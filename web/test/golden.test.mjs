// Every example of examples/ gives, in the WebAssembly module, what its golden files
// say (output, error text, exit status; the listing where a .list file is), and the
// same listing and stacks as the native nbx.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { basename, dirname, join, relative } from "node:path";
import { loadNbx, nativeNbx, root } from "./nbx.mjs";

const examples = join(root, "examples");
const nbx = await loadNbx();

function listVb(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? listVb(join(dir, e.name)) : e.name.endsWith(".vb") ? [join(dir, e.name)] : []).sort();
}
const optional = (f) => (existsSync(f) ? readFileSync(f, "utf8") : "");
const words = (s) => s.split(/\s+/).filter(Boolean);

function wasm(args, program, input = "") {
  return JSON.parse(nbx.runBatch(args.join("\n"), readFileSync(program), Buffer.from(input)));
}

function native(args, program, input = "") {
  const r = spawnSync(nativeNbx, [...args, basename(program)], { cwd: dirname(program), input, encoding: "utf8" });
  return { status: r.status, out: r.stdout, err: r.stderr };
}

const programs = listVb(examples);
test("the examples folder has programs", () => assert.ok(programs.length >= 10));
assert.ok(existsSync(nativeNbx), `the native runner is missing: ${nativeNbx}`);
execFileSync(nativeNbx, ["--version"]);

for (const program of programs) {
  const base = program.slice(0, -3);
  const name = relative(examples, base);
  test(`example ${name}`, () => {
    const args = ["run", ...words(optional(base + ".args"))];
    const input = optional(base + ".in");
    const r = wasm(args, program, input);
    assert.equal(r.out, optional(base + ".out"), "output");
    assert.equal(r.err, optional(base + ".err"), "error text");
    const status = optional(base + ".status");
    assert.equal(r.status, status ? Number(status) : 0, "exit status");
    if (existsSync(base + ".list")) assert.equal(wasm(["list"], program).out, readFileSync(base + ".list", "utf8"));

    assert.deepEqual(wasm(["list"], program), native(["list"], program), "listing as native");
    const stacks = [...args.slice(0, 1), "--stacks", ...args.slice(1)];
    assert.deepEqual(wasm(stacks, program, input), native(stacks, program, input), "stacks as native");
  });
}
