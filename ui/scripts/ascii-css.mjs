// A style sheet with one character beyond Latin-1 is held by the web view as
// UTF-16, twice its size. Every character beyond ASCII is written as its CSS
// escape, which reads as the same character in strings, names and URLs alike;
// the space after it ends the escape and is no part of the text.
export function asciiCss(text) {
  return text.replace(/[^\x00-\x7f]/gu, (character) => `\\${character.codePointAt(0).toString(16)} `);
}
