// The dialect's highlighting for CodeMirror: a stream tokenizer that knows the
// keywords, the built-ins, numbers, strings and both kinds of comment. Keywords are
// matched without regard to case, as the language does.
import { StreamLanguage } from "@codemirror/language";

const keywords = new Set(["and", "byref", "byval", "const", "dim", "else", "elseif", "end", "eqv",
  "function", "if", "imp", "mod", "not", "or", "private", "public", "reserved", "sub", "then", "var",
  "wend", "while", "xor"]);
const atoms = new Set(["true", "false", "empty"]);
// The built-in procedures, from the core's list (the page fills it from the
// module's vocabulary before it opens a program).
export const builtins = new Set();

export const nbxLanguage = StreamLanguage.define({
  name: "nbx",
  token(stream) {
    if (stream.eatSpace()) return null;
    if (stream.match("'") || stream.match(/^rem\b/i)) {
      stream.skipToEnd();
      return "comment";
    }
    if (stream.peek() === '"') {
      stream.next();
      while (!stream.eol()) {
        if (stream.next() === '"') {
          if (stream.peek() === '"') stream.next();
          else break;
        }
      }
      return "string";
    }
    if (stream.match(/^&H[0-9a-f]+/i) || stream.match(/^&O[0-7]+/i) ||
        stream.match(/^\d+(\.\d+)?(e[+-]?\d+)?/i)) return "number";
    if (stream.match(/^[a-z][a-z0-9_]*/i)) {
      const w = stream.current().toLowerCase();
      if (keywords.has(w)) return "keyword";
      if (atoms.has(w)) return "atom";
      if (builtins.has(w)) return "builtin";
      return "variableName";
    }
    if (stream.match(/^(<>|<=|>=|\+\+|--|[-+*/\\^&=<>])/)) return "operator";
    stream.next();
    return "punctuation";
  },
  languageData: { commentTokens: { line: "'" } },
});
