import { describe, expect, it } from "vitest";
import { asciiCss } from "./ascii-css.mjs";

describe("a style sheet made ASCII", () => {
  it.each([
    ["stays as it is when already ASCII", '.a:before{content:"\\"x\\" \\\\"}', '.a:before{content:"\\"x\\" \\\\"}'],
    ["escapes a character of the BMP", '.fold:after{content:"\u22ef"}', '.fold:after{content:"\\22ef "}'],
    ["escapes one beyond the BMP by its code point, not a surrogate pair", '.r:after{content:"\u{1f680}!"}', '.r:after{content:"\\1f680 !"}'],
    ["escapes Latin-1 too, in a name", ".caf\u00e9{color:red}", ".caf\\e9 {color:red}"],
  ])("%s", (_what, sheet, ascii) => {
    expect(asciiCss(sheet)).toBe(ascii);
  });
});
