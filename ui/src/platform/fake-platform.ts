import { ListenerTable } from "./listeners";
import { setPlatform } from "./platform";
import type { CommandArgs, EventHandler, Platform, Unlisten } from "./types";

export interface RecordedCall {
  readonly name: string;
  readonly args: CommandArgs;
}

/** Answers one command: return the result (or a promise of it); throw to reject with the thrown value. */
export type CommandReply = (args: CommandArgs) => unknown;

/** A platform for tests: records every call, answers through replies the test sets, and pushes events. */
export class FakePlatform implements Platform {
  readonly calls: RecordedCall[] = [];
  private readonly replies = new Map<string, CommandReply>();
  private readonly listeners = new ListenerTable();

  invoke<T>(name: string, args: CommandArgs = {}): Promise<T> {
    this.calls.push({ name, args });
    const reply = this.replies.get(name);
    if (!reply) return Promise.reject(`fake platform: no reply for "${name}"`);
    return new Promise<T>((resolve) => resolve(reply(args) as T));
  }

  listen<P>(event: string, handler: EventHandler<P>): Unlisten {
    return this.listeners.add(event, handler as EventHandler);
  }

  reply(name: string, reply: CommandReply): this {
    this.replies.set(name, reply);
    return this;
  }

  /** Every later call of the command is rejected with this value, unchanged. */
  rejectWith(name: string, rejection: unknown): this {
    return this.reply(name, () => Promise.reject(rejection));
  }

  /** Pushes an event, as the shell would, to every current listener. */
  emit(event: string, payload: unknown): void {
    this.listeners.emit(event, payload);
  }

  listenerCount(event: string): number {
    return this.listeners.count(event);
  }

  argsOf(name: string): CommandArgs[] {
    return this.calls.filter((call) => call.name === name).map((call) => call.args);
  }

  /** Makes this the platform behind invoke and listen; returns the function that undoes it. */
  install(): () => void {
    return setPlatform(this);
  }
}
