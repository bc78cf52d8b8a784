// Olvanta page script, the one module the document loads: it starts the page
// when a document is present. The page is split along its seams, each a
// module served as it stands:
//   text.js    fixed texts and the pure helpers that turn values into text
//   markup.js  the `html` tagged template and the markup builders
//   bridge.js  the access to the desktop shell (frontend/BRIDGE.md)
//   page.js    page state, rendering and the user's actions
// Everything is re-exported here so that tests and tools can import one file.
import { startPage } from './page.js';

export * from './text.js';
export * from './markup.js';
export * from './bridge.js';
export { startPage };

if (typeof window !== 'undefined' && typeof document !== 'undefined') {
  startPage(window, document);
}
