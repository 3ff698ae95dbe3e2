import { defineConfig } from 'vite';
import preact from '@preact/preset-vite';

// The page is embedded in the program: everything under assets/ at the root
// (favicon, device pictures) is copied as is, and the build output holds
// only files the program serves.
export default defineConfig({
  plugins: [preact()],
  publicDir: '../assets/public',
  build: {
    assetsInlineLimit: 0,
    modulePreload: false,
    sourcemap: false,
    reportCompressedSize: false,
  },
});
