// The opening screen: a shade that grows from the centre until it covers every cell.
#pragma once

void ShowOpeningScreen();
