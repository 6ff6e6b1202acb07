// The layout thread: Graphviz (the @viz-js/viz WebAssembly build, bundled into
// the site so that it works offline) lays out the automaton's DOT text, which
// the core wrote, into SVG. Each answer names the request it answers.
import { instance } from "@viz-js/viz";

const viz = instance();

self.onmessage = async (e) => {
  const { dot, seq } = e.data;
  try {
    const svg = (await viz).renderString(dot, { format: "svg", engine: "dot" });
    self.postMessage({ seq, svg });
  } catch (err) {
    self.postMessage({ seq, error: String(err && err.message ? err.message : err) });
  }
};
