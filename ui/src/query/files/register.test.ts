import { beforeEach, describe, expect, it } from "vitest";
import { createAlertStore } from "@/alerts/alert-store";
import { createQueryFileStore } from "./query-file-store";
import { queryFilesSourceOf } from "./register";

beforeEach(() => localStorage.clear());

describe("the query files as the navigator sees them", () => {
  it("marks files holding alerts and deletes a file together with its alerts", () => {
    const files = createQueryFileStore();
    const alerts = createAlertStore({ deferWrite: (w) => w() });
    const source = queryFilesSourceOf(files, alerts);
    const withAlert = files.createFile("c1", "watch")!;
    files.updateFile({ ...withAlert, content: "ALERT 'boom' FROM topic('t')" });
    alerts.syncAlertsFromFile("c1", withAlert.id, "ALERT 'boom' FROM topic('t')");
    const plain = source.createFile("c1")!;
    expect(source.filesFor("c1").map((f) => [f.name, f.hasAlerts])).toEqual([["watch", true], [plain.name, false]]);
    source.deleteFile("c1", withAlert.id);
    expect(files.getFilesForCluster("c1").map((f) => f.id)).toEqual([plain.id]);
    expect(alerts.getState().alertDefinitions.get("c1")).toEqual([]);
  });
});
