import { describe, expect, it } from "vitest";
import { rejectionText } from "./rejection";

describe("the text of a failed call", () => {
  it.each([
    ["a not-connected error shows its message", { code: "NOT_CONNECTED", message: "Cluster not connected: c1" }, "Cluster not connected: c1"],
    ["the shell's plain text shows as it is", "Unknown command kafka_nothing", "Unknown command kafka_nothing"],
    ["an error raised inside the user interface shows its message", new Error("Invalid regular expression"), "Invalid regular expression"],
    ["an object without a message shows the view's fallback", { code: "X" }, "Failed to load topics"],
    ["an empty message shows the view's fallback", { code: "CONFIG_ERROR", message: "" }, "Failed to load topics"],
    ["a message that is not a text shows the view's fallback", { message: 42 }, "Failed to load topics"],
    ["nothing at all shows the view's fallback", undefined, "Failed to load topics"],
  ])("%s", (_case, rejection, text) => {
    expect(rejectionText(rejection, "Failed to load topics")).toBe(text);
  });

  it.each([
    [{ code: 7 }, '{"code":7}'],
    [404, "404"],
    [null, "null"],
  ])("without a fallback, %j shows as its text form %s", (rejection, text) => {
    expect(rejectionText(rejection)).toBe(text);
  });
});
