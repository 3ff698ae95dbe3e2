// Keyboard for a row of tabs: the arrow keys move to the previous or next
// tab (wrapping), Home and End to the first and last, each choosing the
// tab it lands on and taking the focus there. Only the chosen tab is in
// the Tab order (`tabIndex`), as in a native tab strip.
export function tabKeys<T extends string>(
  tabs: readonly T[],
  current: T,
  idOf: (tab: T) => string,
  choose: (tab: T) => void,
) {
  return (event: KeyboardEvent) => {
    const at = tabs.indexOf(current);
    let next = at;
    if (event.key === 'ArrowRight') next = (at + 1) % tabs.length;
    else if (event.key === 'ArrowLeft') next = (at - 1 + tabs.length) % tabs.length;
    else if (event.key === 'Home') next = 0;
    else if (event.key === 'End') next = tabs.length - 1;
    else return;
    event.preventDefault();
    const tab = tabs[next]!;
    if (tab !== current) choose(tab);
    document.getElementById(idOf(tab))?.focus();
  };
}

export function tabIndexOf(selected: boolean): number {
  return selected ? 0 : -1;
}
