// The assign view's state as the program computes it (the `assign` slice),
// and the device it edits (the `device` slice). The shapes are the
// program's declarations (commands.gen.ts); a slice is complete once the
// view is open (`open`), so the view renders it as such.
import type {
  AlreadyBound,
  AssignDevice,
  AssignState as DeclaredAssignState,
  Confirmation,
  TextRun,
  UnsupportedDevice,
} from '../bridge/commands.gen';

export type { AlreadyBound, Confirmation };
export type Unsupported = UnsupportedDevice;
export type DeviceState = AssignDevice;

// The open view's slice: every field present.
export type AssignState = Required<DeclaredAssignState>;

// A run of a sentence: plain, bold, italic or code.
export type Run = TextRun;

// The assign slice when the view is open, else null.
export function openAssign(assign: DeclaredAssignState | undefined): AssignState | null {
  return assign?.open ? (assign as AssignState) : null;
}
