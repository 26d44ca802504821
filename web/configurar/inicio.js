// Arranque: con todo definido, se conectan los controles fijos y se cargan los ajustes.
iniciar();
