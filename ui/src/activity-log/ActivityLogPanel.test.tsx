import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { VirtuosoMockContext } from "react-virtuoso";
import { ActivityLogPanel } from "./ActivityLogPanel";
import { createActivityLogStore, type ActivityLogStore } from "./store";
import { VisibleEntries } from "./visible";

const openKey = "activityLog.ovrel.panelOpen";

function showPanel(store: ActivityLogStore = createActivityLogStore("ovrel")) {
  // jsdom measures nothing, so the virtual list is told its sizes.
  render(
    <VirtuosoMockContext.Provider value={{ viewportHeight: 200, itemHeight: 24 }}>
      <ActivityLogPanel toolId="ovrel" store={store} />
    </VirtuosoMockContext.Provider>,
  );
  return store;
}

const header = () => screen.getByRole("button", { name: /Activity Log/ });

beforeEach(() => localStorage.clear());
afterEach(() => vi.useRealTimers());

describe("the activity-log panel's open state", () => {
  it.each([
    ["open when the stored value is \"true\"", "true", true],
    ["closed when it is \"false\"", "false", false],
    ["closed when it is neither", "yes", false],
    ["closed when nothing is stored", null, false],
  ])("starts %s", (_, stored, open) => {
    if (stored !== null) localStorage.setItem(openKey, stored);
    showPanel();
    expect(header().getAttribute("aria-expanded")).toBe(String(open));
    expect(screen.queryByRole("textbox", { name: "Log-Einträge durchsuchen" }) !== null).toBe(open);
  });

  it("opens at 200 pixels after a restart with the panel open", () => {
    localStorage.setItem(openKey, "true");
    showPanel();
    expect(document.getElementById("activity-log-content-ovrel")?.style.height).toBe("200px");
  });

  it("toggles on Ctrl+` and writes the new state at once", () => {
    showPanel();
    fireEvent.keyDown(window, { key: "`", code: "Backquote", ctrlKey: true });
    expect(header().getAttribute("aria-expanded")).toBe("true");
    expect(localStorage.getItem(openKey)).toBe("true");
    fireEvent.keyDown(window, { key: "`", code: "Backquote", ctrlKey: true });
    expect(localStorage.getItem(openKey)).toBe("false");
  });

  it("keeps working when local storage refuses writes", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    showPanel();
    fireEvent.click(header());
    expect(header().getAttribute("aria-expanded")).toBe("true");
  });
});

describe("the activity-log toolbar", () => {
  function openPanelWith(levels: ("debug" | "info")[]) {
    localStorage.setItem(openKey, "true");
    const store = createActivityLogStore("ovrel");
    for (const level of levels) store.getState().addEntry({ level, message: `${level} entry` });
    showPanel(store);
    return store;
  }

  it("shows debug entries once Debug is pressed, with the visible count beside the total only while they differ", async () => {
    const store = openPanelWith(["debug", "info", "info"]);
    expect(screen.getByText("3", { selector: ".activity-log-toolbar__count" })).toBeTruthy();
    const debug = screen.getByRole("button", { name: "Debug" });
    expect(debug.getAttribute("title")).toBe("Debug anzeigen");
    await userEvent.click(debug);
    expect(store.getState().filter.levels).toEqual(["debug", "info", "warning", "error"]);
    expect(debug.getAttribute("aria-pressed")).toBe("true");
    expect(debug.getAttribute("title")).toBe("Debug ausblenden");
    await userEvent.click(screen.getByRole("button", { name: "Info" }));
    expect(screen.getByText("1 / 3", { selector: ".activity-log-toolbar__count" })).toBeTruthy();
  });

  it("hands the search to the store 300 ms after the last keystroke", () => {
    vi.useFakeTimers();
    const store = openPanelWith(["info"]);
    const box = screen.getByRole("textbox", { name: "Log-Einträge durchsuchen" });
    fireEvent.change(box, { target: { value: "con" } });
    act(() => vi.advanceTimersByTime(200));
    fireEvent.change(box, { target: { value: "conn" } });
    act(() => vi.advanceTimersByTime(299));
    expect(store.getState().searchQuery).toBe("");
    act(() => vi.advanceTimersByTime(1));
    expect(store.getState().searchQuery).toBe("conn");
  });

  it("copies a search set elsewhere back into the box", () => {
    const store = openPanelWith(["info"]);
    act(() => store.getState().setSearchQuery("topics"));
    expect((screen.getByRole("textbox", { name: "Log-Einträge durchsuchen" }) as HTMLInputElement).value).toBe("topics");
  });

  it("cannot export or clear while there are no entries", () => {
    openPanelWith([]);
    expect((screen.getByRole("button", { name: "Logs exportieren" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Alle Logs löschen" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText("Keine Log-Einträge vorhanden")).toBeTruthy();
  });

  it("downloads the export text through an object URL it releases at once", async () => {
    const store = openPanelWith(["info"]);
    const blobs: Blob[] = [];
    const create = vi.fn((blob: Blob) => (blobs.push(blob), "blob:ovrel/1"));
    const revoke = vi.fn();
    const original = { createObjectURL: URL.createObjectURL, revokeObjectURL: URL.revokeObjectURL };
    Object.assign(URL, { createObjectURL: create, revokeObjectURL: revoke });
    onTestFinished(() => void Object.assign(URL, original));
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      expect(this.download).toMatch(/^activity-log-ovrel-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}Z\.txt$/);
    });
    await userEvent.click(screen.getByRole("button", { name: "Logs exportieren" }));
    expect(click).toHaveBeenCalledOnce();
    expect(revoke).toHaveBeenCalledWith("blob:ovrel/1");
    expect(blobs[0].type).toBe("text/plain");
    const text = await blobs[0].text();
    expect(text).toContain("Tool: ovrel\n");
    expect(text).toContain(`[${store.getState().entries.at(0)!.timestamp}] [INFO] info entry`);
  });

  it("clears only after the confirmation", async () => {
    const store = openPanelWith(["info"]);
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    const clear = screen.getByRole("button", { name: "Alle Logs löschen" });
    await userEvent.click(clear);
    expect(store.getState().entries).toHaveLength(1);
    await userEvent.click(clear);
    expect(confirm).toHaveBeenCalledWith("Alle Log-Einträge löschen?");
    expect(store.getState().entries).toHaveLength(0);
  });
});

describe("the activity-log list", () => {
  it("opens an entry's details on click and closes them on Escape", async () => {
    localStorage.setItem(openKey, "true");
    const store = createActivityLogStore("ovrel");
    store.getState().addEntry({ level: "error", message: "publish_message failed", details: "<b>Not leader</b>", category: "api" });
    showPanel(store);
    const row = await screen.findByRole("button", { name: /publish_message failed/ });
    await userEvent.click(row);
    const details = screen.getByRole("dialog", { name: "Log-Eintrag Details" });
    expect(details.textContent).toContain("Fehler");
    // Backend text is shown as text, never as markup.
    expect(details.querySelector("b")).toBeNull();
    expect(details.textContent).toContain("<b>Not leader</b>");
    fireEvent.keyDown(screen.getByRole("button", { name: "Details-Panel schließen" }), { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(store.getState().selectedEntryId).toBeNull();
  });
});

describe("the activity-log panel under a stream of entries", () => {
  const nextFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));

  it.each([
    ["open", "true"],
    ["closed", "false"],
  ])("keeps the 5,000 newest with the panel %s", async (_, open) => {
    localStorage.setItem(openKey, open);
    const store = showPanel();
    for (let i = 0; i < 5001; i++) store.getState().addEntry({ level: "info", message: `m${i}` });
    await nextFrame();
    expect(header().textContent).toContain("5000 entries");
    expect(store.getState().entries.at(0)?.message).toBe("m1");
  });

  it("draws entries that arrive one task after another at most once a frame, and closes the details of a dropped entry", async () => {
    localStorage.setItem(openKey, "true");
    const store = createActivityLogStore("ovrel", { maxEntries: 50 });
    store.getState().addEntry({ level: "info", message: "first" });
    showPanel(store);
    // The panel works out its visible entries once per drawing.
    const drawings = vi.spyOn(VisibleEntries.prototype, "of");
    await userEvent.click(await screen.findByRole("button", { name: /first/ }));
    expect(screen.getByRole("dialog", { name: "Log-Eintrag Details" })).toBeTruthy();

    let frames = 0;
    let counting = true;
    const countFrame = () => {
      frames++;
      if (counting) requestAnimationFrame(countFrame);
    };
    requestAnimationFrame(countFrame);
    drawings.mockClear();
    for (let i = 0; i < 60; i++) {
      store.getState().addEntry({ level: "info", message: `streamed ${i}` });
      await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    }
    await nextFrame();
    counting = false;
    expect(drawings.mock.calls.length).toBeLessThanOrEqual(frames + 1);
    expect(drawings.mock.calls.length).toBeLessThan(60);
    expect(header().textContent).toContain("50 entries");
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
