import { Component, type ErrorInfo, type ReactNode } from "react";
import { TriangleAlert } from "lucide-react";
import { Button } from "@/components";

interface BoundaryState {
  readonly error: unknown;
  readonly failed: boolean;
}

function messageOf(error: unknown): string {
  if (error instanceof Error && error.message !== "") return error.message;
  if (typeof error === "object" && error !== null && "message" in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === "string" && message !== "") return message;
  }
  return "An unexpected error occurred";
}

/** Keeps a view that fails while drawing from blanking the window; the stores survive, so "Try Again" redraws them. */
export class ErrorBoundary extends Component<{ children: ReactNode }, BoundaryState> {
  state: BoundaryState = { error: null, failed: false };

  static getDerivedStateFromError(error: unknown): BoundaryState {
    return { error, failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("ErrorBoundary caught error:", error, info.componentStack);
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div role="alert" className="flex flex-1 flex-col items-center justify-center gap-3 p-8 text-center">
        <TriangleAlert className="size-10 text-destructive" aria-hidden="true" />
        <h2 className="text-lg font-semibold">Something went wrong</h2>
        <p className="max-w-lg text-sm text-muted-foreground">{messageOf(this.state.error)}</p>
        <Button onClick={() => this.setState({ error: null, failed: false })}>Try Again</Button>
      </div>
    );
  }
}
