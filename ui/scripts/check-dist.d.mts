export function listFiles(dir: string): string[];
export function distProblems(distDir: string): string[];
