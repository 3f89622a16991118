/// <reference types="vitest/config" />
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { asciiCss } from "./scripts/ascii-css.mjs";

// The shell serves exactly three embedded files (index.html, one script, one
// style sheet) from the ovrel:// scheme, so everything is bundled into one
// chunk, every asset is inlined, and URLs are absolute from "/".
export default defineConfig({
  base: "/",
  publicDir: false,
  plugins: [
    react(),
    tailwindcss(),
    {
      name: "ascii-style-sheet",
      enforce: "post",
      generateBundle(_options, bundle) {
        for (const file of Object.values(bundle)) {
          if (file.type === "asset" && file.fileName.endsWith(".css")) file.source = asciiCss(String(file.source));
        }
      },
    },
  ],
  resolve: {
    alias: [
      // The code-editor component needs a laid-out document; tests get the plain editor behind the same seam.
      ...(process.env.VITEST
        ? [{ find: /^@\/query\/editor\/CodeEditor$/, replacement: fileURLToPath(new URL("./src/query/editor/PlainCodeEditor.tsx", import.meta.url)) }]
        : []),
      { find: "@", replacement: fileURLToPath(new URL("./src", import.meta.url)) },
    ],
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    cssCodeSplit: false,
    assetsInlineLimit: () => true,
    modulePreload: false,
    chunkSizeWarningLimit: 8000,
    rolldownOptions: {
      output: {
        codeSplitting: false,
        // A script with any character beyond Latin-1 is held by the web view as
        // UTF-16, twice its size; escaped, the 5 MB source stays one byte a character.
        charset: "ascii",
        entryFileNames: "assets/index-[hash].js",
        assetFileNames: "assets/index-[hash][extname]",
      },
    },
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./vitest.setup.ts"],
    include: ["src/**/*.test.{ts,tsx}", "scripts/**/*.test.{ts,mjs}"],
    restoreMocks: true,
    // jsdom with the kit's pop-ups is slow on a loaded two-core machine.
    testTimeout: 20000,
    reporters: ["default", "./scripts/summary-reporter.ts"],
  },
});
