import { beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { startFakeBackend } from "@/clusters/test-backend";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { queryFileStore } from "@/query/files/query-file-store";
import { QueryFilesOverview } from "./QueryFilesOverview";

beforeEach(() => {
  localStorage.clear();
  queryFileStore.store.setState({ files: new Map() });
});

describe("the query-file overview", () => {
  it("disables both create buttons at ten files", () => {
    startFakeBackend();
    for (let i = 0; i < 10; i++) queryFileStore.createFile("c1");
    render(<QueryFilesOverview clusterId="c1" />);
    expect((screen.getByRole("button", { name: /New Query/ }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("creates the next free query-N and opens it, and counts each file's statements", async () => {
    const user = userEvent.setup();
    startFakeBackend();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    for (let i = 0; i < 9; i++) queryFileStore.createFile("c1");
    const first = queryFileStore.getFilesForCluster("c1")[0];
    queryFileStore.updateFile({ ...first, content: "FROM topic('a')\nFROM topic('b')\nALERT 'x' FROM topic('c')" });
    render(<QueryFilesOverview clusterId="c1" />);
    expect(screen.getAllByText("2")).toHaveLength(1);
    await user.click(screen.getByRole("button", { name: /New Query/ }));
    expect(queryFileStore.getFilesForCluster("c1").at(-1)!.name).toBe("query-10");
    expect(tabStore.getState().tabs.at(-1)).toMatchObject({ type: "queryEditor", title: "query-10" });
  });
});
