import { createContext, useContext } from "react";
import type { NavigatorMenuInputs } from "./menus";

/** Hands the rows' menus the navigator's operations; the value keeps its identity, so rows are not redrawn. */
export const NavigatorInputsContext = createContext<(() => NavigatorMenuInputs) | null>(null);

export function useNavigatorInputs(): () => NavigatorMenuInputs {
  const inputs = useContext(NavigatorInputsContext);
  if (!inputs) throw new Error("A navigator row is drawn outside the cluster navigator");
  return inputs;
}
