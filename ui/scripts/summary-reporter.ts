import type { Reporter, SerializedError, TestModule } from "vitest/node";

// CI reads a plain "N passed, N failed" closing line; Vitest's own summary is not one it reads.
// An error thrown outside any test fails the run too, so the line says so.
export default class SummaryReporter implements Reporter {
  onTestRunEnd(testModules: ReadonlyArray<TestModule>, unhandledErrors: ReadonlyArray<SerializedError>): void {
    let passed = 0;
    let failed = 0;
    let skipped = 0;
    for (const module of testModules) {
      for (const test of module.children.allTests()) {
        const state = test.result().state;
        if (state === "passed") passed += 1;
        else if (state === "failed") failed += 1;
        else skipped += 1;
      }
      if (module.state() === "failed" && module.children.size === 0) failed += 1;
    }
    const errors = unhandledErrors.length > 0 ? `, ${unhandledErrors.length} unhandled error${unhandledErrors.length === 1 ? "" : "s"} outside the tests` : "";
    process.stdout.write(`\nui: ${passed} passed, ${failed} failed, ${skipped} skipped${errors}\n`);
  }
}
