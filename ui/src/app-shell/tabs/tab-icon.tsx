import { FileText, LayoutDashboard, Server, Settings, Users, type LucideIcon } from "lucide-react";

const glyphs: Readonly<Record<string, LucideIcon>> = { FileText, Users, Server, LayoutDashboard, Settings };

/** Only these five icon names have a glyph of their own in the tab bar; any other is drawn as FileText. */
export function TabIcon({ icon }: { icon: string }) {
  const Glyph = glyphs[icon] ?? FileText;
  return <Glyph className="size-3.5 shrink-0" aria-hidden="true" />;
}
