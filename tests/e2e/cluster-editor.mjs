// Saving a cluster the way a user does: the navigator's Add Cluster button and
// the cluster editor dialog.

const openDialog = "document.querySelector('[role=dialog]')";

export async function addClusterThroughEditor(session, name, servers) {
  await session.clickOn("the navigator's Add Cluster button", `return document.querySelector('[aria-label="Add Cluster"]')`);
  await session.waitFor("the cluster editor", `return !!${openDialog}?.textContent.includes("Add Kafka Cluster")`);
  await session.typeInto("the Cluster Name field", "return document.getElementById('cluster-name')", name);
  await session.typeInto("the Bootstrap Servers field", "return document.getElementById('cluster-servers')", servers);
  await session.waitFor("the typed name and servers", `return document.getElementById('cluster-name').value === ${JSON.stringify(name)}`);
  await session.clickOn("the Save button", `return [...${openDialog}.querySelectorAll("button")].find((b) => b.textContent.trim() === "Save" && !b.disabled) ?? null`);
  await session.waitFor("the editor to close after saving", `return !${openDialog}`);
}
