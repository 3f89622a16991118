import type { AuthMethod } from "./types";

export const ClusterColorPalette = [
  "#3B82F6",
  "#10B981",
  "#F59E0B",
  "#EF4444",
  "#8B5CF6",
  "#EC4899",
  "#06B6D4",
  "#84CC16",
] as const;

export const DEFAULT_CLUSTER_COLOR = ClusterColorPalette[0];

export type AuthChoice = "none" | "sasl_plain" | "sasl_scram_256" | "sasl_scram_512" | "ssl";

export const AuthMethodOptions: readonly { readonly value: AuthChoice; readonly label: string }[] = [
  { value: "none", label: "No Authentication" },
  { value: "sasl_plain", label: "SASL PLAIN" },
  { value: "sasl_scram_256", label: "SASL SCRAM-SHA-256" },
  { value: "sasl_scram_512", label: "SASL SCRAM-SHA-512" },
  { value: "ssl", label: "SSL/TLS Certificates" },
];

const methodByChoice: Readonly<Record<AuthChoice, AuthMethod>> = {
  none: "NONE",
  sasl_plain: "SASL_PLAIN",
  sasl_scram_256: "SASL_SCRAM_256",
  sasl_scram_512: "SASL_SCRAM_512",
  ssl: "SSL",
};

/** The editor's choice for a stored method; anything it does not know reads as "none". */
export function authChoiceOf(method: string | undefined): AuthChoice {
  const entry = Object.entries(methodByChoice).find(([, stored]) => stored === method);
  return entry ? (entry[0] as AuthChoice) : "none";
}

export function authMethodOf(choice: AuthChoice): AuthMethod {
  return methodByChoice[choice];
}

export function isSaslChoice(choice: AuthChoice): boolean {
  return choice === "sasl_plain" || choice === "sasl_scram_256" || choice === "sasl_scram_512";
}
