// The command bridge: carries one command call to the program and brings back
// its JSON result. In the desktop window the call goes through the window's
// script message handler; in browser mode it is an HTTP POST carrying the
// run's secret token. Either way a failure becomes one Error with one message.
import { messageOf } from './message';
import type { WindowBridge } from './types';

export async function invoke(name: string, args: object = {}): Promise<unknown> {
  const handler = window.webkit?.messageHandlers?.stickwise;
  return handler ? invokeInWindow(handler, name, args) : invokeOverHttp(name, args);
}

export async function invokeInWindow(
  handler: WindowBridge,
  name: string,
  args: object,
): Promise<unknown> {
  let answer: unknown;
  try {
    answer = await handler.postMessage(JSON.stringify({ name, args }));
  } catch (reason) {
    throw new Error(messageOf(reason));
  }
  if (typeof answer !== 'string') {
    throw new Error(`${name}: the program's answer is not JSON text`);
  }
  return parseResult(name, answer);
}

export async function invokeOverHttp(name: string, args: object): Promise<unknown> {
  let response: Response;
  try {
    response = await fetch(`/invoke/${encodeURIComponent(name)}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Stickwise-Token': pageToken() },
      body: JSON.stringify(args),
    });
  } catch {
    throw new Error(`${name}: Stickwise is not answering; is it still running?`);
  }
  return answerFromHttp(name, response.status, response.statusText, await response.text());
}

// Turns an HTTP answer into the result, or throws the command's message
// (status 400, a JSON string) or a description of what went wrong.
export function answerFromHttp(
  name: string,
  status: number,
  statusText: string,
  body: string,
): unknown {
  if (status === 200) return parseResult(name, body);
  if (status === 400) {
    const message = tryParse(body);
    throw new Error(typeof message === 'string' ? message : body.trim() || `${name} failed`);
  }
  if (status === 403) {
    throw new Error(`${name}: Stickwise refused the call; open the page from the address Stickwise printed`);
  }
  const detail = body.trim().slice(0, 200);
  const head = `${name}: Stickwise answered ${status}${statusText ? ' ' + statusText : ''}`;
  throw new Error(detail ? `${head} (${detail})` : head);
}

function parseResult(name: string, text: string): unknown {
  const result = tryParse(text);
  if (result === undefined) throw new Error(`${name}: the program's answer is not valid JSON`);
  return result;
}

function tryParse(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

function pageToken(): string {
  return new URLSearchParams(window.location.search).get('token') ?? '';
}
