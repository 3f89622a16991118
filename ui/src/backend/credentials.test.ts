import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakePlatform } from "@/platform/fake-platform";
import { credentialAccount, credentials, credentialServiceKey, isCredentialError, isCredentialNotFound } from "./credentials";

let fake: FakePlatform;
let restore: () => void;
beforeEach(() => {
  fake = new FakePlatform();
  restore = fake.install();
});
afterEach(() => restore());

const notFound = { code: "NOT_FOUND", message: "No credential stored for kafka:sasl:c1" };

describe("a credential-store rejection", () => {
  it.each([
    ["the store's not-found object", notFound, true],
    ["an object with another code", { code: "LOCKED", message: "Keyring is locked" }, true],
    ["an object with a code but no message", { code: "NOT_FOUND" }, false],
    ["an object with a message but no code", { message: "broken" }, false],
    ["the shell's plain text", "Command store_credential not allowed", false],
    ["null", null, false],
  ])("is told apart when it is %s", (_case, value, expected) => {
    expect(isCredentialError(value)).toBe(expected);
  });

  it("is a missing password only when its code is NOT_FOUND", () => {
    expect(isCredentialNotFound(notFound)).toBe(true);
    expect(isCredentialNotFound({ code: "LOCKED", message: "Keyring is locked" })).toBe(false);
    expect(isCredentialNotFound("NOT_FOUND")).toBe(false);
  });
});

describe("the credential client", () => {
  it("keeps, reads and deletes a password through the three credential commands", async () => {
    fake
      .reply("store_credential", () => null)
      .reply("get_credential", () => ({ secret: "s3cret" }))
      .reply("delete_credential", () => null);
    const serviceKey = credentialServiceKey("c1");
    await credentials.store({ serviceKey, account: "alice@b1:9092", secret: "s3cret" });
    await expect(credentials.get({ serviceKey })).resolves.toEqual({ secret: "s3cret" });
    await credentials.delete({ serviceKey });
    expect(fake.calls).toEqual([
      { name: "store_credential", args: { serviceKey: "kafka:sasl:c1", account: "alice@b1:9092", secret: "s3cret" } },
      { name: "get_credential", args: { serviceKey: "kafka:sasl:c1" } },
      { name: "delete_credential", args: { serviceKey: "kafka:sasl:c1" } },
    ]);
  });

  it("rejects a read of a missing password with the store's NOT_FOUND object unchanged", async () => {
    fake.rejectWith("get_credential", notFound);
    await expect(credentials.get({ serviceKey: "kafka:sasl:c1" })).rejects.toBe(notFound);
  });

  it("answers whether a password is stored, and passes on any other failure of the store", async () => {
    fake.reply("get_credential", () => ({ secret: "x" }));
    await expect(credentials.has({ serviceKey: "kafka:sasl:c1" })).resolves.toBe(true);
    fake.rejectWith("get_credential", notFound);
    await expect(credentials.has({ serviceKey: "kafka:sasl:c1" })).resolves.toBe(false);
    fake.rejectWith("get_credential", { code: "LOCKED", message: "Keyring is locked" });
    await expect(credentials.has({ serviceKey: "kafka:sasl:c1" })).rejects.toEqual({ code: "LOCKED", message: "Keyring is locked" });
  });

  it.each([
    [["b1:9092", "b2:9092"], "alice@b1:9092"],
    [[], "alice@unknown"],
  ])("names the account of servers %j as %s", (servers, account) => {
    expect(credentialAccount("alice", servers)).toBe(account);
  });
});
