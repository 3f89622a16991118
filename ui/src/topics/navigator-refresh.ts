// After a topic is created or deleted the navigator's counts and its loaded topic list are out of date.
import { categoryNode, createChildLoader } from "@/navigator/child-loader";
import { categoryNodeId } from "@/navigator/tree-node";
import { navigatorTree } from "@/navigator/tree-state";

const loader = createChildLoader();

export async function refreshNavigatorTopics(clusterId: string): Promise<void> {
  const topicsLoaded = navigatorTree.getState().children.has(categoryNodeId(clusterId, "topics"));
  await Promise.all([
    loader.loadClusterCategories(clusterId),
    topicsLoaded ? loader.loadChildren(categoryNode(clusterId, "topics")) : Promise.resolve(),
  ]);
}
