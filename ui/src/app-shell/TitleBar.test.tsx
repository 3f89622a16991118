import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { FakePlatform } from "@/platform/fake-platform";
import { ShellCommand } from "@/platform";
import { TitleBar } from "./TitleBar";
import { themeStore } from "./theme";

let platform: FakePlatform;
let restore: () => void;

beforeEach(() => {
  platform = new FakePlatform();
  for (const command of Object.values(ShellCommand)) platform.reply(command, () => null);
  restore = platform.install();
});
afterEach(() => restore());

const commands = () => platform.calls.map((call) => call.name);

describe("the title bar", () => {
  it("drags the window from the bar and its name, never from its buttons", () => {
    render(<TitleBar onOpenSettings={() => {}} />);
    fireEvent.mouseDown(screen.getByText("Ovrel"), { button: 0 });
    fireEvent.mouseDown(screen.getByText("Ovrel"), { button: 2 });
    fireEvent.mouseDown(screen.getByRole("button", { name: "Settings" }), { button: 0 });
    expect(commands()).toEqual([ShellCommand.startDragging]);
  });

  it.each([
    ["Minimize", ShellCommand.minimize],
    ["Maximize", ShellCommand.toggleMaximize],
    ["Close", ShellCommand.close],
  ])("%s calls the window operation of the same name", async (name, command) => {
    render(<TitleBar onOpenSettings={() => {}} />);
    await userEvent.click(screen.getByRole("button", { name }));
    expect(commands()).toEqual([command]);
  });

  it("offers the opposite of the theme in force", async () => {
    themeStore.getState().setTheme("dark");
    render(<TitleBar onOpenSettings={() => {}} />);
    await userEvent.click(screen.getByRole("button", { name: "Switch to light mode" }));
    expect(themeStore.getState().setting).toBe("light");
    expect(screen.getByRole("button", { name: "Switch to dark mode" })).toBeTruthy();
  });
});
