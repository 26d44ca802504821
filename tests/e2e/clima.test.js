'use strict';
// El servidor de Linux, con libcurl y las raíces del sistema: /api/clima sin red y contra servicios locales.
const { probarClima } = require('../lib/clima');
const { BINARIO } = require('../lib/servidor');

probarClima('linux', BINARIO);
