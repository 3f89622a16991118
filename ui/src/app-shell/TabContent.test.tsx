import { afterEach, describe, expect, it } from "vitest";
import { act, render, screen } from "@testing-library/react";
import { TabContent } from "./TabContent";
import { tabViews } from "./tab-views";
import { givenClusters, resetShellStores, savedCluster } from "./shell-fixtures";
import { tabStore } from "./tabs/tab-store";
import type { Tab } from "./tabs/tab";

afterEach(resetShellStores);

function showTab(fields: Partial<Tab>) {
  const tab: Tab = {
    id: "tab-1",
    clusterId: "prod",
    nodeId: "x",
    title: "t",
    icon: "FileText",
    type: "topic",
    isDirty: false,
    closable: true,
    hasActiveConsumer: false,
    ...fields,
  };
  tabStore.setState({ tabs: [tab], activeTabId: tab.id });
  render(<TabContent />);
}

describe("the content of the active tab", () => {
  it("shows the broker a \"Broker 3\" tab was opened for, also after a rename", () => {
    const BrokerView = tabViews.BrokerDetail;
    tabViews.BrokerDetail = (props) => <p>{`Broker ${props.brokerId}`}</p>;
    try {
      showTab({ type: "broker", nodeId: "broker:prod:3", title: "Broker 3" });
      expect(screen.getByText("Broker 3")).toBeTruthy();
      act(() => void tabStore.getState().renameTab("tab-1", "Main broker"));
      expect(screen.getByText("Broker 3")).toBeTruthy();
    } finally {
      tabViews.BrokerDetail = BrokerView;
    }
  });

  it.each<[string, Partial<Tab>, string]>([
    ["a topic browser without its topic", { type: "topicBrowser" }, "Topic not found"],
    ["triggered alerts without their alert", { type: "triggeredAlerts" }, "Alert not found"],
    ["a query editor without its file", { type: "queryEditor" }, "Query file not found"],
    ["results without their topic", { type: "results", metadata: { consumerId: "c1" } }, "Consumer not found"],
    ["a type nobody knows", { type: "mystery" as Tab["type"] }, "Unknown tab type: mystery"],
  ])("says so for %s", (_, fields, text) => {
    showTab(fields);
    expect(screen.getByText(text)).toBeTruthy();
  });

  it.each<[string, () => void, string]>([
    ["no clusters", () => {}, "No Clusters Configured"],
    ["a connected cluster", () => givenClusters([savedCluster("prod"), "reconnecting"]), "Open a Tab"],
    ["only clusters not connected", () => givenClusters([savedCluster("prod"), "error"], [savedCluster("dev")]), "Connect to a Cluster"],
  ])("without a tab, with %s, shows %s", (_, given, heading) => {
    given();
    render(<TabContent />);
    expect(screen.getByRole("heading").textContent).toBe(heading);
  });
});
