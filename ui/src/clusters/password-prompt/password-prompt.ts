import { createStore, useStoreState } from "@/state/store";

/** A connect that waits for the user to type a password that is stored nowhere. */
export interface PasswordRequest {
  readonly clusterId: string;
  readonly clusterName: string;
  readonly username: string;
}

interface Pending extends PasswordRequest {
  readonly answer: (password: string | null) => void;
}

// Requests wait in order; the dialog shows the first. The typed password lives only in the promise's answer.
const promptStore = createStore<{ readonly queue: readonly Pending[] }>(() => ({ queue: [] }));

/** Asks the window for the cluster's password; null when the user cancels. */
export function askPassword(request: PasswordRequest): Promise<string | null> {
  return new Promise((resolve) => {
    const pending: Pending = {
      ...request,
      answer: (password) => {
        promptStore.setState((state) => ({ queue: state.queue.filter((entry) => entry !== pending) }));
        resolve(password);
      },
    };
    promptStore.setState((state) => ({ queue: [...state.queue, pending] }));
  });
}

/** Ends a request that is no longer wanted (the user cancelled the connect elsewhere). */
export function withdrawPasswordRequest(clusterId: string): void {
  for (const entry of promptStore.getState().queue) if (entry.clusterId === clusterId) entry.answer(null);
}

export function usePasswordRequest(): Pending | null {
  return useStoreState(promptStore, (state) => state.queue[0] ?? null);
}
