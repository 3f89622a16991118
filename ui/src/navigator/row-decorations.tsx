import { ArrowLeft, Circle, Folder, FolderOpen } from "lucide-react";
import { Badge } from "@/components/badge";
import { useTabStore } from "@/app-shell/tabs/tab-store";
import { cn } from "@/lib/cn";
import { ClusterMenuButton } from "./ClusterMenuButton";
import { KafkaLogo } from "./KafkaLogo";
import type { TreeNode } from "./tree-node";

const isClusterRoot = (node: TreeNode, level: number) => node.type === "cluster" && level === 0;

export const shouldHideChevron = (node: TreeNode, level: number) => isClusterRoot(node, level) || (node.type === "category" && level === 1);

export const getIconSize = (node: TreeNode, level: number) => (isClusterRoot(node, level) ? 32 : 16);

export const getNodeClassName = (node: TreeNode) => (node.type === "cluster" ? "py-0.5 text-[15px] font-medium" : undefined);

function clusterTone(node: TreeNode): string {
  if (node.metadata.isReconnecting) return "text-amber-500";
  if (node.metadata.connectError !== undefined) return "text-destructive";
  return node.metadata.isConnected ? "text-green-500" : "text-muted-foreground";
}

export function renderIcon(node: TreeNode, expanded: boolean) {
  if (node.type === "cluster") {
    return expanded ? <KafkaLogo size={32} className={clusterTone(node)} /> : <Circle size={18} className={clusterTone(node)} />;
  }
  if (node.type === "category") {
    const Icon = expanded ? FolderOpen : Folder;
    return <Icon size={16} className="text-muted-foreground" />;
  }
  return undefined;
}

const badgeClass = "px-1.5 py-0 text-[11px]";

interface SmallBadgeProps {
  readonly tone?: string;
  readonly variant?: "secondary" | "destructive";
  readonly title?: string;
  readonly children: string;
}

function SmallBadge({ tone, variant = "secondary", title, children }: SmallBadgeProps) {
  return (
    <Badge variant={variant} className={cn(badgeClass, tone)} title={title}>
      {children}
    </Badge>
  );
}

const tones = {
  amber: "bg-amber-500/15 text-amber-600 dark:text-amber-400",
  yellow: "bg-yellow-500/15 text-yellow-700 dark:text-yellow-400",
  orange: "bg-orange-500/15 text-orange-600 dark:text-orange-400",
  cyan: "bg-cyan-500/15 text-cyan-700 dark:text-cyan-400",
  green: "bg-green-500/15 text-green-700 dark:text-green-400",
  blue: "bg-blue-500/15 text-blue-700 dark:text-blue-400",
};

/** The first badge rule that matches the node. */
export function renderBadge(node: TreeNode) {
  const meta = node.metadata;
  switch (node.type) {
    case "cluster":
      if (meta.isReconnecting) return <SmallBadge tone={tones.amber}>reconnecting...</SmallBadge>;
      if (meta.isConnecting) return <SmallBadge tone={tones.yellow}>connecting...</SmallBadge>;
      if (meta.connectError !== undefined) {
        return (
          <SmallBadge variant="destructive" title={meta.connectError}>
            failed
          </SmallBadge>
        );
      }
      if (meta.readOnly) return <SmallBadge tone={tones.orange}>read-only</SmallBadge>;
      return null;
    case "topic":
      return meta.isInternal ? <SmallBadge>internal</SmallBadge> : null;
    case "category":
      return (meta.itemCount ?? 0) > 0 ? <SmallBadge>{String(meta.itemCount)}</SmallBadge> : null;
    case "consumerGroup":
      return (meta.totalLag ?? 0) > 0 ? <SmallBadge tone={tones.orange}>{`lag: ${meta.totalLag!.toLocaleString()}`}</SmallBadge> : null;
    case "broker":
      return meta.isController ? <SmallBadge tone={tones.cyan}>controller</SmallBadge> : null;
    case "queryFile":
      return meta.hasAlerts ? <SmallBadge tone={tones.yellow}>alerts</SmallBadge> : null;
    case "alert":
      if ((meta.unreadCount ?? 0) > 0) return <SmallBadge variant="destructive">{`${meta.unreadCount} new`}</SmallBadge>;
      if ((meta.triggeredCount ?? 0) > 0) return <SmallBadge tone={tones.orange}>{String(meta.triggeredCount)}</SmallBadge>;
      return meta.enabled ? <SmallBadge tone={tones.green}>enabled</SmallBadge> : <SmallBadge>disabled</SmallBadge>;
    case "activeConsumer":
      return meta.source === "alert" ? <SmallBadge tone={tones.yellow}>alert</SmallBadge> : <SmallBadge tone={tones.blue}>manual</SmallBadge>;
    default:
      return null;
  }
}

const trailing = "shrink-0 text-[11px] text-muted-foreground text-right";

// The address takes what the name and the badge leave, and shows whole or not at all: when that is too
// little it wraps past the empty first item onto a second line, which the one-line box hides.
function BrokerAddress({ address }: { address: string }) {
  return (
    <span className="flex h-4 min-w-0 grow-[1000] basis-0 flex-wrap justify-end overflow-hidden text-[11px] leading-4 text-muted-foreground" data-broker-address="">
      <span className="h-4 grow" aria-hidden="true" />
      <span className="shrink-0" title={address}>
        {address}
      </span>
    </span>
  );
}

function ActiveTabMarker({ tabId }: { tabId: string }) {
  const active = useTabStore((state) => state.activeTabId === tabId);
  return active ? <ArrowLeft className="size-3 shrink-0 text-primary" aria-label="Active tab" /> : null;
}

function OpenFileMarker({ nodeId }: { nodeId: string }) {
  const active = useTabStore((state) => state.tabs.find((tab) => tab.id === state.activeTabId)?.nodeId === nodeId);
  return active ? <ArrowLeft className="size-3 shrink-0 text-muted-foreground" aria-label="Active tab" /> : null;
}

export function renderMeta(node: TreeNode) {
  const meta = node.metadata;
  switch (node.type) {
    case "cluster":
      return <ClusterMenuButton node={node} />;
    case "topic":
      return <span className={trailing}>{`${meta.partitionCount ?? 0}P`}</span>;
    case "broker":
      return <BrokerAddress address={`${meta.host}:${meta.port}`} />;
    case "activeConsumer":
      return <span className={trailing}>{`${(meta.messageCount ?? 0).toLocaleString()} msgs`}</span>;
    case "openTab":
      return meta.tabId === undefined ? null : <ActiveTabMarker tabId={meta.tabId} />;
    case "queryFile":
      return <OpenFileMarker nodeId={node.id} />;
    default:
      return null;
  }
}
