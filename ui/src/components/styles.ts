// Traits shared by the primitives: focus ring, invalid mark, disabled look, glyph size.
export const focusRing = "outline-none focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50";

export const invalidMark =
  "aria-invalid:border-destructive aria-invalid:ring-destructive/20 dark:aria-invalid:ring-destructive/40";

export const disabledLook = "disabled:pointer-events-none disabled:opacity-50";

export const glyphs = "[&_svg]:pointer-events-none [&_svg]:shrink-0 [&_svg:not([class*='size-'])]:size-4";

/** Pop-ups fade, zoom from 95 % and slide in from the trigger's side. */
export const popupMotion =
  "origin-(--transform-origin) transition-[opacity,scale,translate] duration-150 " +
  "data-starting-style:scale-95 data-starting-style:opacity-0 data-ending-style:scale-95 data-ending-style:opacity-0 " +
  "data-[side=bottom]:data-starting-style:-translate-y-2 data-[side=top]:data-starting-style:translate-y-2 " +
  "data-[side=left]:data-starting-style:translate-x-2 data-[side=right]:data-starting-style:-translate-x-2";
