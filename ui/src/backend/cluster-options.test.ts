import { describe, expect, it } from "vitest";
import { AuthMethodOptions, authChoiceOf, authMethodOf, ClusterColorPalette, DEFAULT_CLUSTER_COLOR } from "./cluster-options";

describe("the cluster editor's choices", () => {
  it("offers the eight palette colours with blue first as the default", () => {
    expect(ClusterColorPalette).toHaveLength(8);
    expect(DEFAULT_CLUSTER_COLOR).toBe("#3B82F6");
  });

  it.each([
    ["SASL_PLAIN", "sasl_plain"],
    ["SASL_SCRAM_256", "sasl_scram_256"],
    ["SASL_SCRAM_512", "sasl_scram_512"],
    ["SSL", "ssl"],
    ["NONE", "none"],
    ["sasl_plain", "none"],
    ["KERBEROS", "none"],
    [undefined, "none"],
  ])("reads the stored method %s as the choice %s", (method, choice) => {
    expect(authChoiceOf(method)).toBe(choice);
  });

  it("maps every offered choice back to the method it stands for", () => {
    for (const option of AuthMethodOptions) expect(authChoiceOf(authMethodOf(option.value))).toBe(option.value);
    expect(AuthMethodOptions.map((option) => option.label)).toEqual([
      "No Authentication",
      "SASL PLAIN",
      "SASL SCRAM-SHA-256",
      "SASL SCRAM-SHA-512",
      "SSL/TLS Certificates",
    ]);
  });
});
