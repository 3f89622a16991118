import { AppShell } from "./app-shell/AppShell";

export function App() {
  return <AppShell />;
}
