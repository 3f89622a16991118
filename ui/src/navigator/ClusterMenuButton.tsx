import type { ComponentType, ReactNode } from "react";
import { EllipsisVertical, LayoutDashboard, Pencil, Plug, RefreshCw, Settings, Bell, Trash2, Unplug, X } from "lucide-react";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuGroup,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/components/dropdown-menu";
import { ROW_MENU_TRIGGER } from "@/tree";
import { clusterActions } from "./menus";
import { useNavigatorInputs } from "./navigator-context";
import type { TreeNode } from "./tree-node";

function Entry({ icon: Icon, onClick, disabled, destructive, children }: {
  icon: ComponentType<{ className?: string }>;
  onClick: () => void;
  disabled?: boolean;
  destructive?: boolean;
  children: ReactNode;
}) {
  return (
    <DropdownMenuItem onClick={onClick} disabled={disabled} variant={destructive ? "destructive" : "default"}>
      <Icon />
      {children}
    </DropdownMenuItem>
  );
}

const stop = (event: { stopPropagation(): void }) => event.stopPropagation();

/** The vertical-ellipsis menu at the end of a cluster row; its clicks never reach the row. */
export function ClusterMenuButton({ node }: { node: TreeNode }) {
  const inputs = useNavigatorInputs();
  const { isConnected = false, isConnecting = false } = node.metadata;
  const act = () => clusterActions(node, inputs());

  return (
    <span className="flex shrink-0" {...{ [ROW_MENU_TRIGGER]: "" }} onClick={stop} onDoubleClick={stop} onContextMenu={stop}>
      <DropdownMenu>
        <DropdownMenuTrigger
          aria-label={`Actions for ${node.name}`}
          className="flex size-6 items-center justify-center rounded-md text-muted-foreground outline-none hover:bg-accent hover:text-accent-foreground focus-visible:ring-2 focus-visible:ring-ring/50"
        >
          <EllipsisVertical className="size-4" />
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end" side="bottom" className="min-w-44">
          {isConnecting ? (
            <Entry icon={X} onClick={() => act().cancel()}>Cancel</Entry>
          ) : isConnected ? (
            <Entry icon={Unplug} onClick={() => act().disconnect()}>Disconnect</Entry>
          ) : (
            <Entry icon={Plug} onClick={() => act().connect()}>Connect</Entry>
          )}
          <DropdownMenuSeparator />
          <DropdownMenuGroup>
            <DropdownMenuLabel className="text-xs text-muted-foreground">{isConnected ? "Connected" : "Connect to enable"}</DropdownMenuLabel>
            <Entry icon={LayoutDashboard} disabled={!isConnected} onClick={() => act().dashboard()}>Dashboard</Entry>
            <Entry icon={Settings} disabled={!isConnected} onClick={() => act().manage()}>Manage Topics</Entry>
            <Entry icon={Bell} disabled={!isConnected} onClick={() => act().alerts()}>Alerts</Entry>
            <Entry icon={RefreshCw} disabled={!isConnected} onClick={() => act().refresh()}>Refresh</Entry>
          </DropdownMenuGroup>
          <DropdownMenuSeparator />
          <Entry icon={Pencil} disabled={isConnecting} onClick={() => act().edit()}>Edit Cluster</Entry>
          <Entry icon={Trash2} disabled={isConnecting} destructive onClick={() => act().remove()}>Remove Cluster</Entry>
        </DropdownMenuContent>
      </DropdownMenu>
    </span>
  );
}
