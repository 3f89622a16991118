import { describe, expect, it } from "vitest";
import { aCluster, aSaslCluster } from "../test-backend";
import { authConfigOf, emptyForm, formOf, saveArgsOf, serverList, withPasswordTyped, type EditorForm } from "./editor-form";

describe("the servers field", () => {
  it.each([
    ["localhost:9092", ["localhost:9092"]],
    ["  a:9092 ,b:9093  ", ["a:9092", "b:9093"]],
    [",a:9092,, ,b:9093,", ["a:9092", "b:9093"]],
    ["c:1, a:2, b:3", ["c:1", "a:2", "b:3"]],
    [" , ", []],
  ])("%j gives %j", (field, servers) => {
    expect(serverList(field)).toEqual(servers);
  });
});

describe("the form of a cluster being edited", () => {
  it("joins the servers, keeps the SASL user name and the stored-password mark", () => {
    const form = formOf(aSaslCluster("prod", { name: "Production", bootstrapServers: ["a:9092", "b:9092"], color: "#EF4444", readOnly: true, hasStoredCredential: true }));
    expect(form).toMatchObject({
      name: "Production",
      servers: "a:9092, b:9092",
      authChoice: "sasl_scram_512",
      username: "alice",
      color: "#EF4444",
      readOnly: true,
      hasStoredPassword: true,
      password: "",
      savePassword: false,
    });
  });

  it.each([
    ["no colour", undefined],
    ["an empty colour", ""],
  ])("preselects the first palette colour for a cluster with %s", (_, color) => {
    expect(formOf(aCluster("prod", { color })).color).toBe("#3B82F6");
  });

  it("reads an unknown method as no authentication", () => {
    expect(formOf(aCluster("prod", { authMethod: "KERBEROS" as never })).authChoice).toBe("none");
  });

  it("takes the certificate paths from an SSL configuration", () => {
    const form = formOf(aCluster("prod", { authMethod: "SSL", authConfig: { type: "Ssl", caPath: "/ca.pem", keyPath: "/client.key" } }));
    expect([form.authChoice, form.caPath, form.certPath, form.keyPath]).toEqual(["ssl", "/ca.pem", "", "/client.key"]);
  });
});

describe("what the editor sends", () => {
  const form = (fields: Partial<EditorForm>): EditorForm => ({ ...emptyForm, name: " Production ", servers: "a:9092, ,b:9093", ...fields });

  it.each<[string, Partial<EditorForm>, unknown]>([
    ["no authentication", { authChoice: "none", username: "ignored" }, { type: "None" }],
    ["SASL PLAIN with its user name", { authChoice: "sasl_plain", username: "alice" }, { type: "Sasl", username: "alice" }],
    ["SSL leaving out the empty paths", { authChoice: "ssl", caPath: "/ca.pem", keyPath: "/k.key" }, { type: "Ssl", caPath: "/ca.pem", keyPath: "/k.key" }],
  ])("for %s", (_, fields, config) => {
    expect(authConfigOf(form(fields))).toEqual(config);
  });

  it("saves the trimmed name, the server list and an empty colour after \"No color\"", () => {
    expect(saveArgsOf(form({ color: null, readOnly: true }), undefined)).toEqual({
      name: "Production",
      bootstrapServers: ["a:9092", "b:9093"],
      authMethod: "NONE",
      authConfig: { type: "None" },
      color: "",
      readOnly: true,
    });
    expect(saveArgsOf(form({}), "prod")).toMatchObject({ id: "prod", color: "#3B82F6" });
  });

  it("turns saving off when the password is emptied while a stored one is known", () => {
    const typed = withPasswordTyped({ ...emptyForm, hasStoredPassword: true, savePassword: true }, "");
    expect(typed).toMatchObject({ passwordTouched: true, savePassword: false });
    expect(withPasswordTyped({ ...emptyForm, savePassword: true }, "")).toMatchObject({ savePassword: true });
  });
});
