// The assign view's state as the program computes it (the `assign` slice),
// and the device it edits (the `device` slice).
import type { ListedCommand } from './app-state';

export interface Run {
  text: string;
  bold?: boolean;
  style?: string;
}

export interface BindingOnControl {
  key: string;
  name: string;
  isAxis: boolean;
  reformers: string[];
  tuned: boolean;
}

export interface AlreadyBound {
  commandName: string;
  target: string;
  title: string;
  lead: Run[];
  note: Run[];
  cancelLabel: string;
  confirmLabel: string;
}

export interface Confirmation {
  kind: 'savedIntoDcs' | 'profileSaved';
  title: string;
  lede: Run[];
  note?: Run[];
  path?: string;
  backupPath?: string | null;
  checkbox?: string;
  button: string;
}

export interface Unsupported {
  device: { name: string };
  usbId: string | null;
  requestLabel: string;
  mailto: string;
  supportAddress: string;
}

export interface PickerState {
  head: { bold: string; rest: string };
  coverage: string;
  coverageTitle: string;
  placeholder: string;
  search: string;
  category: string | null;
  categories: Array<{ value: string | null; label: string }>;
  unassignedOnly: boolean;
  unassignedLabel: string;
  rows: number[];
  emptyText: string | null;
  rowTitle: string;
  where: Record<string, { labels: string; title: string }>;
}

export interface AssignState {
  open: boolean;
  deviceId: string;
  selected: string | null;
  mode: 'schematic' | 'list' | 'tuning';
  dirty: boolean;
  hasEntries: boolean;
  loadedFrom: string | null;
  notes: { restored: string | null; shared: string | null; status: string | null };
  pickerMessage: string | null;
  alreadyBound: AlreadyBound | null;
  confirmation: Confirmation | null;
  unsupported: Unsupported | null;
  pictures: string[] | null;
  numbers: Record<string, number>;
  legendHeading: string | null;
  emptyDiagram: Run[];
  showHint: boolean;
  bound: Record<string, { commands: BindingOnControl[]; tooltip: string }>;
  removed: Record<string, string>;
  offMap: string[];
  axisBindings: Array<{ key: string; name: string; control: string; label: string }>;
  tuningBadge: number;
  boundCount: number;
  controlCount: number;
  clearArmed: boolean;
  clearLabel: string;
  folder: { suggested: string | null; title: string; hasStored: boolean };
  fileName: string;
  saveDialog: { title: string; defaultPath: string } | null;
  drag: { command: number; droppable: string[] } | null;
  picker: PickerState;
  commandsInUse: { changed: Record<string, ListedCommand>; added: ListedCommand[] };
}

export interface DeviceControl {
  id: string;
  label: string;
  group: string;
  kind: 'button' | 'hat' | 'toggle' | 'axis';
}

export interface DiagramView {
  label: string;
  imageUrl: string;
  hotspots: Record<string, { x: number; y: number }>;
}

export interface DeviceState {
  options: Array<{ id: string; name: string }>;
  layout: { id: string; name: string; guidHint: string; controls: DeviceControl[] };
  diagram: { deviceId: string; views: DiagramView[] } | null;
}
