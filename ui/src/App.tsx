// Placeholder root until the application shell mounts here.
export function App() {
  return <div className="h-screen bg-background text-foreground">Ovrel</div>;
}
