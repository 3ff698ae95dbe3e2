// What the Windows checks driven from Node share: paths as the program under
// Wine sees them, and the settings tests/windows/run.sh hands over.

// A path of this machine as the Windows program sees it (drive Z: is /).
export const winPath = (p) => `Z:${p.replaceAll('/', '\\')}`;

// The value of environment variable `name`; without one the check cannot
// run, which it says before ending with status 2.
export function requiredEnv(name, check) {
  const value = process.env[name];
  if (!value) {
    console.error(`${check}: ${name} is not set (tests/windows/run.sh sets it)`);
    process.exit(2);
  }
  return value;
}
