import { expect, it } from 'vitest';
import { generate, typeOf } from './bridge-types.mjs';

it('writes each shape of the manifest as its TypeScript type', () => {
  const string = { type: 'string' };
  const cases = [
    [{ type: 'integer' }, 'number'],
    [{ type: 'any' }, 'unknown'],
    [{ type: 'enum', values: ['start', "it's"] }, "'start' | 'it\\'s'"],
    [{ type: 'nullable', of: string }, 'string | null'],
    [{ type: 'array', items: { type: 'ref', name: 'Seat' } }, 'Seat[]'],
    // An item type with an operator keeps its meaning inside the array.
    [{ type: 'array', items: { type: 'nullable', of: string } }, 'Array<string | null>'],
    [{ type: 'map', values: { type: 'number' } }, 'Record<string, number>'],
    [
      {
        type: 'object',
        fields: [
          { name: 'path', type: string, optional: false },
          { name: 'saved-games', type: { type: 'nullable', of: string }, optional: true },
        ],
      },
      "{ path: string; 'saved-games'?: string | null }",
    ],
    [{ type: 'object', fields: [] }, 'Record<string, never>'],
  ];
  for (const [shape, type] of cases) expect(typeOf(shape)).toBe(type);
  expect(() => typeOf({ type: 'tuple' })).toThrow('unknown shape');
});

it('declares the named shapes and the table of commands', () => {
  const text = generate({
    types: {
      PickerId: { type: 'enum', values: ['start', 'mods'] },
      Folder: { type: 'object', fields: [{ name: 'picker', type: { type: 'ref', name: 'PickerId' }, optional: false }] },
    },
    commands: [
      {
        name: 'window.open_folder',
        args: [{ name: 'root', type: { type: 'string' }, optional: true }],
        result: { type: 'ref', name: 'Folder' },
      },
    ],
  });
  expect(text).toContain("export type PickerId = 'start' | 'mods';");
  expect(text).toContain('export interface Folder {\n  picker: PickerId;\n}');
  expect(text).toContain("  'window.open_folder': { args: { root?: string }; result: Folder };");
  expect(text).toContain('export type CommandName = keyof Commands;');
});
