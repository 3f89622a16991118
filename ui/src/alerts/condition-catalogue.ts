import { FileJson, KeyRound } from "lucide-react";
import { flavouredCatalogue, newCatalogueFilter, type CatalogueEntry, type CatalogueFlavour } from "@/topic-browser/filter-catalogue";
import type { MessageFilter } from "@/topic-browser/filters";

/** The alert builder's conditions are the topic browser's filters, with two glyphs of their own. */
const alertConditionFlavour: CatalogueFlavour = {
  icons: { key: KeyRound, isJson: FileJson },
  startOperators: { text: "contains", key: "contains", header: "contains" },
  idPrefix: "cond",
};

export const conditionCatalogue: readonly CatalogueEntry[] = flavouredCatalogue(alertConditionFlavour);

export function newCondition(entry: CatalogueEntry, id?: string): MessageFilter {
  return newCatalogueFilter(entry.type, id, alertConditionFlavour);
}
