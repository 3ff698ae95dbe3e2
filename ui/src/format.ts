const grouping = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });

// A count with English digit grouping: 1234 → "1,234".
export function groupDigits(count: number): string {
  return grouping.format(count);
}
