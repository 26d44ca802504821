'use strict';
// Saca los guiones en línea de una página, tal como la sirve el programa, y los pasa por ESLint con las reglas de Safari 9.3 (eslint.config.js).
const fs = require('node:fs');
const path = require('node:path');
const { ESLint } = require('eslint');

const RAIZ = path.resolve(__dirname, '..', '..');

function guionesEnLinea(html) {
  const res = [];
  const re = /<script(\s[^>]*)?>([\s\S]*?)<\/script>/gi;
  let m;
  while ((m = re.exec(html)) !== null) {
    if (m[1] && /\bsrc\s*=/.test(m[1])) continue;
    const linea = html.slice(0, m.index).split('\n').length;
    res.push({ codigo: m[2], linea });
  }
  return res;
}

async function lintCodigo(codigo, nombre) {
  const eslint = new ESLint({ cwd: RAIZ });
  const [r] = await eslint.lintText(codigo, { filePath: path.join(RAIZ, 'web', nombre) });
  return r.messages;
}

async function lintPagina(archivo) {
  const html = fs.readFileSync(path.join(RAIZ, 'build', 'web', archivo), 'utf8');
  const fallos = [];
  const guiones = guionesEnLinea(html);
  for (let i = 0; i < guiones.length; i++) {
    const g = guiones[i];
    const mensajes = await lintCodigo(g.codigo, archivo + '.guion' + i + '.js');
    for (const m of mensajes) {
      fallos.push(`${archivo}:${g.linea + m.line - 1}:${m.column} ${m.ruleId || 'sintaxis'}: ${m.message}`);
    }
  }
  return { guiones: guiones.length, fallos };
}

module.exports = { guionesEnLinea, lintCodigo, lintPagina };

if (require.main === module) {
  lintPagina(process.argv[2] || 'index.html').then((r) => {
    for (const f of r.fallos) console.log(f);
    process.exit(r.fallos.length ? 1 : 0);
  });
}
