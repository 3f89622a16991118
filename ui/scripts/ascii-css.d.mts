export function asciiCss(text: string): string;
