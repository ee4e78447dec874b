// ESLint for the scripts the program puts into pages: the page scripts
// (page_scripts/js/, injected before any page script runs) and the local
// pages' own scripts (dist/). Run by scripts/lint-js.sh, which scripts/test.sh
// calls.
const fs = require('node:fs');
const path = require('node:path');
const js = require('@eslint/js');
const globals = require('globals');

const pageScriptDir = path.join(__dirname, 'page_scripts', 'js');

// The native side fills placeholders into the page scripts before it injects
// them (page_scripts/page_scripts.cpp): `__TEMPLATE_name__` becomes a JSON
// value, `__RAW_name__` another script's text. To the linter they are
// read-only globals; any other undeclared name is still an error.
function placeholders() {
  const names = {};
  for (const file of fs.readdirSync(pageScriptDir)) {
    if (!file.endsWith('.js')) continue;
    const text = fs.readFileSync(path.join(pageScriptDir, file), 'utf8');
    for (const [name] of text.matchAll(/__(?:TEMPLATE|RAW)_[A-Za-z0-9_]+__/g)) {
      names[name] = 'readonly';
    }
  }
  return names;
}

// Scripts the native side runs inside a function: the command groups' scripts
// (wrapped in one), the parts init.js and transport.js are made of, and the
// side-button body (called with `detail`). Their top level is a function
// body, so their declarations are no globals and a top-level return is
// allowed; strictness is that of the function they end up in.
const insideAFunction = [
  'page_scripts/js/core.js',
  'page_scripts/js/document_copy.js',
  'page_scripts/js/event.js',
  'page_scripts/js/event_plugin.js',
  'page_scripts/js/freeze_prototype.js',
  'page_scripts/js/ipc.js',
  'page_scripts/js/path.js',
  'page_scripts/js/pattern.js',
  'page_scripts/js/process_ipc_message.js',
  'page_scripts/js/receipt_height.js',
  'page_scripts/js/side_button_event.js',
  'page_scripts/js/webview_print.js',
  'page_scripts/js/webview_print_copy.js',
  'page_scripts/js/window_drag.js',
];

module.exports = [
  {
    files: ['page_scripts/js/**/*.js', 'dist/**/*.js'],
    ...js.configs.recommended,
  },
  {
    files: ['page_scripts/js/**/*.js', 'dist/**/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      // Classic scripts: user scripts and <script src> are no modules.
      sourceType: 'script',
      globals: { ...globals.browser, ...placeholders() },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      // They share the page's global object with the page's own code: a
      // stray global is one the page can read or overwrite.
      'no-implicit-globals': ['error', { lexicalBindings: true }],
      'no-restricted-globals': ['error', 'event', 'name', 'length', 'status'],
      strict: ['error', 'safe'],
      'no-var': 'error',
      'prefer-const': 'error',
      eqeqeq: 'error',
      'no-eval': 'error',
      'no-implied-eval': 'error',
      'no-new-func': 'error',
      'no-shadow': 'error',
      'no-unused-vars': ['error', { args: 'after-used', argsIgnorePattern: '^_' }],
    },
  },
  {
    files: insideAFunction,
    languageOptions: { parserOptions: { ecmaFeatures: { globalReturn: true } } },
    rules: { strict: 'off' },
  },
  {
    // The local pages' scripts are served byte for byte as the pages were
    // written (the unit tests pin the retry script's one line); they declare
    // nothing and run in sloppy mode.
    files: ['dist/**/*.js'],
    rules: { strict: 'off' },
  },
  {
    // The body of a function called with the press as its `detail` argument.
    files: ['page_scripts/js/side_button_event.js'],
    languageOptions: { globals: { detail: 'readonly' } },
  },
  {
    // The body of a function called with the paper's width in CSS px.
    files: ['page_scripts/js/receipt_height.js'],
    languageOptions: { globals: { width: 'readonly' } },
  },
  {
    // Spliced into the transport's closure, whose own functions it uses; the
    // transport calls it.
    files: ['page_scripts/js/process_ipc_message.js'],
    languageOptions: { globals: { jsonStringify: 'readonly' } },
    rules: { 'no-unused-vars': ['error', { varsIgnorePattern: '^processIpcMessage$' }] },
  },
  {
    // Spliced into the scripts that print, which call it.
    files: ['page_scripts/js/document_copy.js'],
    rules: { 'no-unused-vars': ['error', { varsIgnorePattern: '^copyDocument$' }] },
  },
  {
    files: ['page_scripts/js/webview_print_copy.js', 'page_scripts/js/frame_print_relay.js'],
    languageOptions: { globals: { copyDocument: 'readonly' } },
  },
  {
    files: ['page_scripts/js/transport.js'],
    languageOptions: { globals: { processIpcMessage: 'readonly' } },
  },
];
