// The layout thread: Graphviz (the @viz-js/viz WebAssembly build, bundled into
// the site so that it works offline) lays out the automaton's DOT text, which
// the core wrote, into SVG. Each answer names the request it answers. The whole
// automaton (about 200 states, a thousand edges) and wider neighbourhoods are drawn
// with straight edges and short searches for crossings: Graphviz's splines take
// minutes for the whole, these a second.
import { instance } from "@viz-js/viz";

const viz = instance();

self.onmessage = async (e) => {
  const { dot, seq, big } = e.data;
  const fast = { splines: "line", mclimit: "0.01", nslimit: "0.2", nslimit1: "0.2", remincross: "false" };
  try {
    const svg = (await viz).renderString(dot, { format: "svg", engine: "dot", graphAttributes: big ? fast : {} });
    self.postMessage({ seq, svg });
  } catch (err) {
    self.postMessage({ seq, error: String(err && err.message ? err.message : err) });
  }
};
