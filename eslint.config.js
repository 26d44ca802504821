'use strict';
// Los guiones de las páginas deben correr en el Safari 9.3 de un iPad 2: ES5 y solo las funciones que ese Safari tiene.
const globals = require('globals');
const compat = require('eslint-plugin-compat');

const reglasPagina = {
  files: ['web/**/*.js'],
  plugins: { compat },
  languageOptions: {
    ecmaVersion: 5,
    sourceType: 'script',
    globals: Object.assign({}, globals.browser)
  },
  // Los navegadores salen de "browserslist" en package.json.
  rules: {
    'no-undef': 'error',
    'no-unused-vars': ['error', { vars: 'local', args: 'none', caughtErrors: 'none' }],
    'no-redeclare': 'error',
    'no-dupe-keys': 'error',
    'no-unreachable': 'error',
    'compat/compat': 'error'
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
