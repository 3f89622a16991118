import { ClusterColorPalette, DEFAULT_CLUSTER_COLOR } from "@/backend";
import { Label } from "@/components/label";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/tooltip";
import { cn } from "@/lib/cn";

export interface ColorFieldProps {
  /** Null while "No color" is chosen. */
  readonly color: string | null;
  readonly onColorChange: (color: string | null) => void;
}

// The picker only takes "#rrggbb"; any other stored colour text shows the default there.
const pickerValue = (color: string | null) => (color !== null && /^#[0-9a-f]{6}$/i.test(color) ? color : DEFAULT_CLUSTER_COLOR);

const square = "size-7 shrink-0 rounded-md border transition-transform";

export function ColorField({ color, onColorChange }: ColorFieldProps) {
  return (
    <div className="grid gap-1.5">
      <Label id="cluster-color-label">Color</Label>
      <div className="flex flex-wrap items-center gap-2" role="group" aria-labelledby="cluster-color-label">
        <Tooltip>
          <TooltipTrigger
            render={
              <button
                type="button"
                aria-label="No color"
                aria-pressed={color === null}
                className={cn(square, "flex items-center justify-center text-muted-foreground", color === null && "border-2 border-foreground")}
                onClick={() => onColorChange(null)}
              />
            }
          >
            —
          </TooltipTrigger>
          <TooltipContent>No color</TooltipContent>
        </Tooltip>
        <input
          type="color"
          aria-label="Pick a color"
          className={cn(square, "cursor-pointer bg-transparent p-0.5")}
          value={pickerValue(color)}
          onChange={(event) => onColorChange(event.currentTarget.value)}
        />
        {ClusterColorPalette.map((swatch) => {
          const chosen = color?.toLowerCase() === swatch.toLowerCase();
          return (
            <button
              key={swatch}
              type="button"
              aria-label={swatch}
              aria-pressed={chosen}
              className={cn(square, "border-transparent", chosen && "scale-110 border-2 border-foreground")}
              style={{ backgroundColor: swatch }}
              onClick={() => onColorChange(swatch)}
            />
          );
        })}
      </div>
    </div>
  );
}
