import { describe, expect, it } from 'vitest';
import { answerFromHttp, invokeInWindow } from './command';
import type { WindowBridge } from './types';

describe('browser-mode answers', () => {
  it('decodes a result and turns every failure into one message', () => {
    expect(answerFromHttp('dcs_installs', 200, 'OK', '[{"path":"C:\\\\DCS"}]')).toEqual([
      { path: 'C:\\DCS' },
    ]);
    expect(answerFromHttp('hid_read', 200, 'OK', 'null')).toBeNull();

    const cases: Array<[status: number, statusText: string, body: string, message: string]> = [
      [400, 'Bad Request', '"C:\\\\Nowhere is not there"', 'C:\\Nowhere is not there'],
      [400, 'Bad Request', 'not json', 'not json'],
      [403, 'Forbidden', '', 'scan_install: Stickwise refused the call; open the page from the address Stickwise printed'],
      [500, 'Internal Server Error', 'boom', 'scan_install: Stickwise answered 500 Internal Server Error (boom)'],
      [404, '', '', 'scan_install: Stickwise answered 404'],
      [200, 'OK', '{"cut', "scan_install: the program's answer is not valid JSON"],
    ];
    for (const [status, statusText, body, message] of cases) {
      expect(() => answerFromHttp('scan_install', status, statusText, body)).toThrow(
        new Error(message),
      );
    }
  });
});

describe('desktop-window answers', () => {
  const handler = (answer: () => Promise<unknown>): WindowBridge & { sent: string[] } => {
    const sent: string[] = [];
    return { sent, postMessage: (message) => (sent.push(message), answer()) };
  };

  it('posts the call as JSON and parses the JSON text it answers', async () => {
    const bridge = handler(async () => '{"version":3,"window":null}');
    await expect(invokeInWindow(bridge, 'app.state', {})).resolves.toEqual({
      version: 3,
      window: null,
    });
    await invokeInWindow(bridge, 'read_text', { path: '/x.lua' });
    expect(bridge.sent.map((text) => JSON.parse(text))).toEqual([
      { name: 'app.state', args: {} },
      { name: 'read_text', args: { path: '/x.lua' } },
    ]);
  });

  it('rejects with the message of the command, however the web view shaped it', async () => {
    for (const reason of [new Error('/x.lua: No such file'), '/x.lua: No such file']) {
      const bridge = handler(() => Promise.reject(reason));
      await expect(invokeInWindow(bridge, 'read_text', {})).rejects.toThrow(
        new Error('/x.lua: No such file'),
      );
    }
  });
});
