import { beforeEach, describe, expect, it, vi } from "vitest";
import { createQueryFileStore } from "./query-file-store";
import { INITIAL_CONTENT } from "./query-file";

beforeEach(() => localStorage.clear());

function aStore() {
  let n = 0;
  return createQueryFileStore({ newId: () => `uuid-${++n}`, now: () => new Date("2024-06-01T12:00:00.000Z") });
}

describe("the query file store", () => {
  it("creates files under the next free default name with the initial content, and stores the list", () => {
    const files = aStore();
    files.createFile("c1", "query-2");
    const created = files.createFile("c1")!;
    expect(created).toEqual({ id: "qf-uuid-2", clusterId: "c1", name: "query-1", content: INITIAL_CONTENT, createdAt: "2024-06-01T12:00:00.000Z", updatedAt: "2024-06-01T12:00:00.000Z" });
    expect(files.createFile("c1")!.name).toBe("query-3");
    expect(JSON.parse(localStorage.getItem("kafka-query-files-c1")!).map((f: { name: string }) => f.name)).toEqual(["query-2", "query-1", "query-3"]);
  });

  it.each([
    ["a name with a blank", "my query", "Invalid file name"],
    ["a name of 51 characters", "x".repeat(51), "Invalid file name"],
    ["a taken name", "taken", "File name already exists"],
  ])("refuses %s and changes nothing", (_case, name, warning) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const files = aStore();
    files.createFile("c1", "taken");
    expect(files.createFile("c1", name)).toBeUndefined();
    expect(files.getFileCount("c1")).toBe(1);
    expect(warn).toHaveBeenCalledWith(warning);
  });

  it("refuses an eleventh file", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const files = aStore();
    for (let i = 0; i < 10; i++) files.createFile("c1");
    expect(files.canCreateFile("c1")).toBe(false);
    expect(files.createFile("c1")).toBeUndefined();
    expect(files.getFileCount("c1")).toBe(10);
  });

  it("renames only to a valid name no other file has", () => {
    const files = aStore();
    const a = files.createFile("c1", "a")!;
    files.createFile("c1", "b");
    expect(files.renameFile("c1", a.id, "b")).toBe(false);
    expect(files.renameFile("c1", a.id, "bad name")).toBe(false);
    expect(files.renameFile("c1", a.id, "a")).toBe(true);
    expect(files.renameFile("c1", a.id, "renamed_1")).toBe(true);
    expect(files.getFile("c1", a.id)!.name).toBe("renamed_1");
  });

  it("loads a stored list tolerantly and reads damaged storage as empty", () => {
    localStorage.setItem("kafka-query-files-c1", JSON.stringify([{ id: "qf-1", clusterId: "c1", name: "q", content: "FROM topic('t')", createdAt: "x", updatedAt: "y", extra: 1 }, { id: 3 }]));
    localStorage.setItem("kafka-query-files-c2", "not json");
    const files = aStore();
    files.loadFiles("c1");
    files.loadFiles("c2");
    expect(files.getFilesForCluster("c1")).toEqual([{ id: "qf-1", clusterId: "c1", name: "q", content: "FROM topic('t')", createdAt: "x", updatedAt: "y" }]);
    expect(files.getFilesForCluster("c2")).toEqual([]);
  });
});
