// The import of SQL exports into a real PostgreSQL, run by scripts/pg-import-test.sh
// with the server's PGHOST set; kept out of the default test run.
import { defineConfig } from "vite";
import base from "./vite.config.ts";

export default defineConfig({ ...base, test: { ...base.test, include: ["src/**/*.postgres.ts"] } });
