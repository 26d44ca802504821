'use strict';
// El programa de Windows bajo Wine, con WinHTTP de verdad: /api/clima sin red y contra servicios locales.
const { probarClima } = require('../lib/clima');
const wine = require('../lib/wine');

probarClima('wine', wine.EXE);
