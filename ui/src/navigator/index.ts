export { ClusterNavigator, type ClusterNavigatorProps } from "./ClusterNavigator";
export { createChildLoader, type ChildLoader } from "./child-loader";
export { useNavigatorMenus, type NavigatorMenuInputs } from "./menus";
export { navigatorTree, treeActions, type NavigatorTreeState } from "./tree-state";
export { clusterIdOfNode, type CategoryType, type NodeMetadata, type NodeType, type TreeNode } from "./tree-node";
