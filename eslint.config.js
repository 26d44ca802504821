'use strict';
// Los guiones de las páginas deben correr en el Safari 12 del iPad: ES2017 como máximo.
const globals = require('globals');

const reglasPagina = {
  files: ['web/**/*.js'],
  languageOptions: {
    ecmaVersion: 2017,
    sourceType: 'script',
    globals: Object.assign({}, globals.browser)
  },
  rules: {
    'no-undef': 'error',
    'no-unused-vars': ['error', { vars: 'local', args: 'none', caughtErrors: 'none' }],
    'no-redeclare': 'error',
    'no-dupe-keys': 'error',
    'no-unreachable': 'error'
  }
};

const reglasNode = {
  files: ['tests/**/*.js', 'bench/**/*.js', 'eslint.config.js'],
  languageOptions: {
    ecmaVersion: 2022,
    sourceType: 'commonjs',
    globals: Object.assign({}, globals.node, globals.browser)
  },
  rules: {}
};

module.exports = [reglasPagina, reglasNode];
module.exports.reglasPagina = reglasPagina;
